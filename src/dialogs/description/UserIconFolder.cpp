/*
 * Lists, adds, deletes and renames the picture files of one folder and its flags subfolder.
 * Callers use names relative to that folder, and the methods that change files turn them into
 * paths through pathOf(), which answers with an empty string for a name it does not accept. Adding
 * reads the whole picture into memory first, in a way that a stop request can interrupt, and then
 * writes it under its own file name. Failures are thrown as messages, while a stopped copy returns
 * an empty name.
 */
#include "dialogs/description/UserIconFolder.h"

#include "app/CWException.h"
#include "io/AsideFile.h"
#include "platform/Paths.h"
#include "platform/UniqueFd.h"
#include "platform/net/CancelToken.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dialogs {

namespace {

// A picture larger than this is no icon.
constexpr qint64 maxIconBytes = 16 * 1024 * 1024;

// Reads errno at the moment of the call, so it belongs directly after the call that failed.
QString reason() { return QString::fromLocal8Bit(std::strerror(errno)); }

[[noreturn]] void refuseCopy() { throwW("Could not copy file to Vandrels icon colleciton"); }

// The picture's bytes (at most an icon's), read without blocking so that a
// stop ends a wait on a file that gives nothing (a FIFO without a writer);
// none when stopped.
std::optional<QByteArray> readPicture(const QString& source, const std::stop_token& stop) {
  // O_NONBLOCK lets the open of a FIFO return at once even when no writer has it open.
  const platform::UniqueFd fd(::open(QFile::encodeName(source).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat status {};
  // A FIFO reports no useful size here, so the loop below limits the amount read as well.
  if (!fd.valid() || ::fstat(fd.get(), &status) != 0 || S_ISDIR(status.st_mode) || status.st_size > maxIconBytes) {
    refuseCopy();
  }
  platform::net::CancelToken cancelled;
  // If the stop was requested earlier, the callback runs right here. It is declared after the
  // token it uses, so it is destroyed first and can't touch a dead token.
  const std::stop_callback raise(stop, [&cancelled] { cancelled.raise(); });
  QByteArray bytes;
  char chunk[65536];
  while (bytes.size() < maxIconBytes) {
    // Waiting comes before reading because read() on a FIFO without a writer returns 0, which
    // would look like the end of the file.
    pollfd waits[] = {{fd.get(), POLLIN, 0}, {cancelled.fd(), POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      refuseCopy();
    }
    // Tested before the data, so a stop wins when both are ready.
    if (waits[1].revents != 0) return std::nullopt;
    // Asks for no more than what is left of the limit: with 16770000 of 16777216 bytes read, the
    // next call asks for at most 7216.
    const ssize_t got = ::read(fd.get(), chunk, std::size_t(std::min<qint64>(sizeof chunk, maxIconBytes - bytes.size())));
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (got < 0) refuseCopy();
    if (got == 0) break;
    bytes.append(chunk, got);
  }
  return bytes;
}

}  // namespace

UserIconFolder::UserIconFolder(QString folder) : folder_(std::move(folder)) {
  // "icons" becomes "icons/", so names can simply be appended. An empty folder stays empty, which
  // pathOf() refuses, instead of turning into the root "/".
  if (!folder_.isEmpty() && !folder_.endsWith(u'/')) folder_ += u'/';
}

QStringList UserIconFolder::icons(bool flags) const {
  const QString prefix = flags ? QString::fromLatin1(flagsFolder) : QString();
  const QDir dir(folder_ + prefix);
  QStringList names;
  // The result is grouped in this order and sorted by name within a group, so "b.ico" comes before
  // "a.png".
  for (const char* extension : {"ico", "bmp", "gif", "jpg", "jpeg", "png", "tiff", "tif"}) {
    const QFileInfoList found = dir.entryInfoList({QStringLiteral("*.") + QLatin1String(extension)},
                                                  QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& file : found) {
      // The filter ignores case; each extension lists its own files once.
      if (file.suffix().compare(QLatin1String(extension), Qt::CaseInsensitive) == 0 &&
          file.suffix().size() == qsizetype(std::strlen(extension))) {
        names << prefix + file.fileName();
      }
    }
  }
  return names;
}

// Accepts "a.png" and "flags/a.png"; refuses "other/a.png", "flags/x/a.png" and absolute paths.
// Symbolic links are refused for the file and for the subfolder, so a name can't lead out through
// them. The file need not exist, since add() and rename() also use this for new names.
QString UserIconFolder::pathOf(const QString& name) const {
  if (folder_.isEmpty() || name.isEmpty() || QDir::isAbsolutePath(name)) return {};
  const QStringList parts = name.split(u'/');
  if (parts.size() > 2 || (parts.size() == 2 && parts[0] + u'/' != QLatin1String(flagsFolder))) return {};
  if (!platform::isPlainFileName(parts.last())) return {};
  const QString path = folder_ + name;
  if (QFileInfo(path).isSymLink() || (parts.size() == 2 && QFileInfo(folder_ + parts[0]).isSymLink())) return {};
  return path;
}

QString UserIconFolder::add(const QString& source, const std::stop_token& stop) const {
  const QString name = QFileInfo(source).fileName();
  const QString target = pathOf(name);
  // A name already taken is refused before the picture is read.
  if (target.isEmpty() || QFileInfo(target).exists() || QFileInfo(target).isSymLink()) refuseCopy();
  const std::optional<QByteArray> bytes = readPicture(source, stop);
  if (!bytes) return {};
  // A normal, writable file, so that it can be deleted later.
  io::AsideFile out(target, 0644);
  if (!out.valid() || !out.write(*bytes) || !out.finish(false)) refuseCopy();
  return name;
}

void UserIconFolder::remove(const QString& name) const {
  const QString path = pathOf(name);
  if (path.isEmpty()) throwW("Can't delete file %s because %s", name, QStringLiteral("it is not in the icon folder"));
  // The icons that come with the program are read-only (the owner may not write them).
  if (!(QFileInfo(path).permissions() & QFileDevice::WriteOwner)) throwW("You can't delete default icons");
  if (!QFile::remove(path)) throwW("Can't delete file %s because %s", path, reason());
}

QString UserIconFolder::rename(const QString& name, const QString& title) const {
  const QFileInfo old(name);
  const QString folderPart = name.left(name.size() - old.fileName().size());
  // The folder part and the last extension are kept: "flags/de.png" with the title "germany"
  // becomes "flags/germany.png". A title such as "x/y" gives "x/y.png", which pathOf() refuses
  // below.
  const QString renamed = folderPart + title + (old.suffix().isEmpty() ? QString() : u'.' + old.suffix());
  const QString from = pathOf(name);
  const QString to = pathOf(renamed);
  if (from.isEmpty() || to.isEmpty()) {
    throwW("Could not rename file %s to %s because %s", name, renamed, QStringLiteral("the name is not allowed"));
  }
  if (!io::renameNoReplace(from, to)) throwW("Could not rename file %s to %s because %s", name, renamed, reason());
  return renamed;
}

}  // namespace dialogs
