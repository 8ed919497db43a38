/*
 * Stores a file's named streams in extended attributes and falls back to an AppleDouble companion
 * for the Mac streams. Reading tries the attribute first, so writing must never leave an older
 * attribute in front of newer companion data. Companion changes read all entries, alter one stream
 * and replace the whole file through replaceFile, which keeps the other entries. The copy, move
 * and remove functions let callers keep a companion with its file.
 */
#include "platform/streams/StreamStore.h"

#include "io/AsideFile.h"
#include "platform/AppendFile.h"
#include "platform/RegularFile.h"
#include "platform/streams/AfpInfo.h"
#include "platform/streams/AppleDouble.h"
#include "platform/streams/FormatError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace platform::streams {
namespace {

using Entries = std::vector<std::pair<std::uint32_t, QByteArray>>;

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }
QByteArray attributeName(const char* name) { return QByteArray("user.") + name; }

bool isAfpInfo(const char* name) { return std::strcmp(name, afpInfoStream) == 0; }
bool isResource(const char* name) { return std::strcmp(name, afpResourceStream) == 0; }
bool isMacStream(const char* name) { return isAfpInfo(name) || isResource(name); }

struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// The companion's entries (empty when it has none or they cannot be read).
Entries companionEntries(const QString& path) {
  Entries entries;
  const std::optional<QByteArray> companion = readCompanion(path);
  if (!companion) return entries;
  try {
    for (const AppleDoubleEntry& entry : readAppleDoubleEntries(*companion)) {
      entries.emplace_back(entry.id, entryBytes(*companion, entry).toByteArray());
    }
  } catch (const FormatError&) {
    entries.clear();
  }
  return entries;
}

// Replaces the first entry with this id where it stands, or adds one at the end; other entries
// keep their bytes and order.
void setEntry(Entries& entries, std::uint32_t id, QByteArrayView bytes) {
  const auto found = std::find_if(entries.begin(), entries.end(), [id](const auto& e) { return e.first == id; });
  if (found != entries.end()) {
    found->second = bytes.toByteArray();
  } else {
    entries.emplace_back(id, bytes.toByteArray());
  }
}

// The pointer leads into `entries` and is valid only until that vector changes.
const QByteArray* entry(const Entries& entries, std::uint32_t id) {
  const auto found = std::find_if(entries.begin(), entries.end(), [id](const auto& e) { return e.first == id; });
  return found == entries.end() ? nullptr : &found->second;
}

// Puts the Mac stream into the entries (the AFP block also as Finder information).
void putStream(Entries& entries, const char* name, QByteArrayView bytes) {
  if (isResource(name)) {
    setEntry(entries, resourceForkEntry, bytes);
    return;
  }
  // The Finder information is stored alone and within the full block, so a reader of either entry
  // sees the same values.
  setEntry(entries, finderInfoEntry, AfpInfo::fromBytes(bytes).finderInfo());
  setEntry(entries, afpInfoEntry, AfpInfo::fromBytes(bytes).bytes());
}

unsigned fileMode(const QString& path) {
  struct stat st {};
  // Without a readable mode the companion gets 0644. Otherwise the execute bits are dropped: 0755
  // also gives 0644.
  if (::stat(encoded(path).constData(), &st) != 0) return 0644;
  return st.st_mode & 0666;
}

bool writeCompanion(const QString& path, const Entries& entries) {
  return replaceFile(companionPath(path), writeAppleDouble(entries), fileMode(path));
}

}  // namespace

bool replaceFile(const QString& path, QByteArrayView bytes, unsigned mode) {
  const QFileInfo info(path);
  // The new file lies in the target's folder because rename cannot cross file systems. mkostemps
  // fills in the X characters within this buffer, so it then holds the real name; the 6 passed to
  // it is the length of ".vdtmp".
  QByteArray aside = encoded(info.dir().filePath(io::asideNameStart(info.fileName()) + QStringLiteral("XXXXXX.vdtmp")));
  Descriptor out{::mkostemps(aside.data(), 6, O_CLOEXEC)};
  if (out.fd < 0) return false;
  // mkostemps creates the file with mode 0600, hence the fchmod. Syncing before the rename keeps a
  // crash from leaving the final name on unwritten data.
  const bool written = ::fchmod(out.fd, mode) == 0 && writeAll(out.fd, bytes) && ::fsync(out.fd) == 0;
  // The exchange sets fd to -1 so that the destructor does not close it again; close can still
  // report a write error, so its result counts.
  const int closed = ::close(std::exchange(out.fd, -1));
  if (!written || closed != 0 || ::rename(aside.constData(), encoded(path).constData()) != 0) {
    // unlink may change errno, and the caller needs the cause of the first failure.
    const int error = errno;
    ::unlink(aside.constData());
    errno = error;
    return false;
  }
  return true;
}

bool writeStream(const QString& path, const char* name, QByteArrayView bytes) {
  if (bytes.isEmpty()) return true;
  const QByteArray file = encoded(path);
  const QByteArray attribute = attributeName(name);
  if (::setxattr(file.constData(), attribute.constData(), bytes.data(), std::size_t(bytes.size()), 0) == 0) {
    if (!isMacStream(name) || !hasCompanion(path)) return true;
    // A companion that also holds the stream (for Mac clients) stays in step.
    Entries entries = companionEntries(path);
    if (!entry(entries, isResource(name) ? resourceForkEntry : finderInfoEntry)) return true;
    putStream(entries, name, bytes);
    return writeCompanion(path, entries);
  }
  // Other streams have no place in a companion. For a Mac stream the old attribute is removed
  // next, since readStream would otherwise return it instead of the companion's newer bytes.
  if (!isMacStream(name)) return false;
  ::removexattr(file.constData(), attribute.constData());
  Entries entries = companionEntries(path);
  putStream(entries, name, bytes);
  return writeCompanion(path, entries);
}

std::optional<QByteArray> readStream(const QString& path, const char* name) {
  const QByteArray file = encoded(path);
  const QByteArray attribute = attributeName(name);
  // A call with no buffer returns only the length. The value may shrink before the second call, so
  // the result is cut to what that call returned.
  const ssize_t size = ::getxattr(file.constData(), attribute.constData(), nullptr, 0);
  if (size >= 0) {
    QByteArray value(size, '\0');
    const ssize_t read = ::getxattr(file.constData(), attribute.constData(), value.data(), std::size_t(size));
    if (read >= 0) return value.left(read);
  }
  if (!isMacStream(name)) return std::nullopt;
  const Entries entries = companionEntries(path);
  if (isResource(name)) {
    const QByteArray* fork = entry(entries, resourceForkEntry);
    return fork ? std::optional<QByteArray>(*fork) : std::nullopt;
  }
  // The full block is preferred because it keeps the fields outside the Finder information. With
  // only the 32-byte entry, a new block is built around it and those fields take their defaults.
  if (const QByteArray* block = entry(entries, afpInfoEntry); block && block->size() == AfpInfo::size) return *block;
  if (const QByteArray* finder = entry(entries, finderInfoEntry); finder && finder->size() == AfpInfo::finderInfoSize) {
    AfpInfo block;
    block.setFinderInfo(*finder);
    return block.bytes();
  }
  return std::nullopt;
}

std::optional<QByteArray> readCompanion(const QString& path) { return readSmallFile(companionPath(path)); }

std::optional<QByteArray> readSmallFile(const QString& path) {
  struct stat st {};
  Descriptor in{openRegularFile(path, st)};
  if (in.fd < 0) return std::nullopt;
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (st.st_size > maxStreamBytes) {
    errno = EFBIG;
    return std::nullopt;
  }
  QByteArray bytes(qsizetype(st.st_size), '\0');
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(in.fd, bytes.data() + done, std::size_t(bytes.size() - done));
    // An interrupted read is simply repeated. If the file became shorter after its size was taken,
    // read returns 0 and the truncate below removes the unused zeros.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += got;
  }
  bytes.truncate(done);
  return bytes;
}

bool hasCompanion(const QString& path) {
  struct stat st {};
  // lstat does not follow links, so a symbolic link under the companion's name does not count as
  // one.
  return ::lstat(encoded(companionPath(path)).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool copyCompanion(const QString& from, const QString& to) {
  if (!hasCompanion(from)) return true;
  const std::optional<QByteArray> bytes = readCompanion(from);
  if (!bytes) return false;
  // The copy takes its permissions from `from`, not from `to`.
  return replaceFile(companionPath(to), *bytes, fileMode(from));
}

bool moveCompanion(const QString& from, const QString& to) {
  if (!hasCompanion(from)) {
    // Otherwise the moved file would take on the Mac streams of the file that had this name
    // before.
    removeCompanion(to);
    return true;
  }
  // rename replaces a companion already at `to` in one step, so it needs no removal first.
  return ::rename(encoded(companionPath(from)).constData(), encoded(companionPath(to)).constData()) == 0;
}

void removeCompanion(const QString& path) {
  if (hasCompanion(path)) ::unlink(encoded(companionPath(path)).constData());
}

}  // namespace platform::streams
