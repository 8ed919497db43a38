#include "engine/intake/IntakeJournal.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "engine/copy/CopyEngine.h"
#include "engine/copy/TargetNames.h"
#include "platform/AppendFile.h"
#include "engine/intake/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace intake {
namespace {

bool journalEscapes(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7f || byte == '%';
}

// Names may hold tabs and line ends: those, the other control characters
// and the percent sign are percent-encoded, every other byte of the UTF-8
// name is written as it is (the decoding reads both this and lines that
// encoded every byte outside letters and digits). Most names need no escape
// at all: they are copied in one piece.
void journalAppendField(QByteArray& line, const QString& text) {
  const QByteArray bytes = text.toUtf8();
  if (std::none_of(bytes.begin(), bytes.end(), journalEscapes)) {
    line += bytes;
    return;
  }
  static constexpr char hex[] = "0123456789ABCDEF";
  for (const char c : bytes) {
    if (!journalEscapes(c)) {
      line += c;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    line += '%';
    line += hex[byte >> 4];
    line += hex[byte & 0x0f];
  }
}

QString decodeField(const QByteArray& field) { return QString::fromUtf8(QByteArray::fromPercentEncoding(field)); }

QByteArray lineOf(const IntakeJournal::Entry& entry) {
  QByteArray line;
  line.reserve(entry.tempName.size() + entry.source.size() + 2);
  journalAppendField(line, entry.tempName);
  line += '\t';
  journalAppendField(line, entry.source);
  line += '\n';
  return line;
}

// The journal names files and folders of the operator: owner only.
platform::UniqueFd openJournal(const QString& path) { return platform::openForAppending(path, 0600); }

bool appendBytes(const QString& path, const QByteArray& bytes) {
  const platform::UniqueFd fd = openJournal(path);
  return fd.valid() && platform::writeAll(fd.get(), bytes);
}

void readEntries(const QString& path, std::vector<IntakeJournal::Entry>& entries) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return;
  while (!file.atEnd()) {
    const QByteArray line = file.readLine();
    // A line cut by the kill has no line end: its move had not begun.
    if (!line.endsWith('\n')) break;
    const QList<QByteArray> fields = line.chopped(1).split('\t');
    if (fields.size() != 2) continue;
    entries.push_back({decodeField(fields[0]), decodeField(fields[1])});
  }
}

bool hasParentStep(const QString& path) {
  return path.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

// Intake journals only files directly in a dated sub folder of its
// temporary folder and absolute sources. Anything else is a damaged journal,
// which must not move other files of the machine, folders of the temporary
// folder or files in work, nor drop files into other folders. The temporary
// name comes back cleaned ("//", "/./"), as the files in work name it; empty
// when the entry is not plausible.
QString plausibleTempName(const IntakeJournal::Entry& entry, const QString& tempBase) {
  if (!QFileInfo(entry.source).isAbsolute() || hasParentStep(entry.source) || entry.source.endsWith(QLatin1Char('/'))) {
    return {};
  }
  return confinedTempName(entry.tempName, tempBase);
}

enum class TempEntry { file, gone, other };

// What the journal's temporary name is now: only a regular file in a real
// folder (no link on the way from the base) is put back.
TempEntry temporaryEntry(const QString& tempName) {
  struct stat folder {};
  struct stat file {};
  const QByteArray folderPath = QFile::encodeName(QFileInfo(tempName).path());
  if (::lstat(folderPath.constData(), &folder) != 0) return TempEntry::gone;
  if (!S_ISDIR(folder.st_mode)) return TempEntry::other;
  if (::lstat(QFile::encodeName(tempName).constData(), &file) != 0) return TempEntry::gone;
  return S_ISREG(file.st_mode) ? TempEntry::file : TempEntry::other;
}

// Whether two regular files hold the same bytes (read in chunks: files in
// work can be large).
bool sameContent(const QString& a, const QString& b) {
  QFile first(a);
  QFile second(b);
  if (first.size() != second.size() || !first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly)) {
    return false;
  }
  constexpr qint64 chunk = 1 << 20;
  while (!first.atEnd()) {
    const QByteArray left = first.read(chunk);
    if (left.isEmpty() || left != second.read(chunk)) return false;
  }
  return second.atEnd();
}

// Moves a journaled temporary file (its name cleaned) back to where intake found it.
bool putBack(const IntakeJournal::Entry& entry, TempFolder& names) {
  const QFileInfo source(entry.source);
  const QString folder = source.absolutePath() + QLatin1Char('/');
  if (!QFileInfo(folder).isDir()) {
    writelog("File %s stays in the temporary folder: its hot folder %s is gone", entry.tempName, folder);
    return false;
  }
  QString target = entry.source;
  // The same file under its own name again (delivered once more before the
  // kill): a second copy under a fresh name would be taken in twice.
  if (QFileInfo(target).isFile() && sameContent(entry.tempName, target)) {
    if (QFile::remove(entry.tempName)) {
      debugLog("File %s was in the temporary folder when Vandrel stopped unexpectedly: %s holds it already",
               entry.tempName, target);
      return true;
    }
  }
  if (QFileInfo::exists(target)) {
    target = copyengine::makeUniqueName(folder, source.fileName(), names.nextNumber());
  }
  copyengine::CopyRequest request;
  request.source = entry.tempName;
  request.target = target;
  request.replaceExisting = false;
  request.move = true;
  request.modified = QFileInfo(entry.tempName).lastModified().toSecsSinceEpoch();
  try {
    copyengine::copyFile(request);
  } catch (const CWException& e) {
    writelog("File %s could not be put back into %s: %s", entry.tempName, folder, e.message());
    return false;
  }
  // One summary line per start goes to the user log; the names to the trace.
  debugLog("File %s was in the temporary folder when Vandrel stopped unexpectedly: put back as %s", entry.tempName,
           target);
  return true;
}

}  // namespace

IntakeJournal::~IntakeJournal() = default;

void IntakeJournal::setFolder(const QString& dbFolder) {
  std::lock_guard lock(mutex_);
  open_.reset();
  folder_ = dbFolder;
  if (!folder_.isEmpty() && !folder_.endsWith(QLatin1Char('/'))) folder_ += QLatin1Char('/');
}

QString IntakeJournal::path() const { return folder_ + QStringLiteral("intake.journal"); }
QString IntakeJournal::oldPath() const { return folder_ + QStringLiteral("intake.journal.old"); }

void IntakeJournal::record(const QString& tempName, const QString& source) {
  std::lock_guard lock(mutex_);
  if (folder_.isEmpty()) return;
  if (!open_.valid()) open_ = openJournal(path());
  if (!open_.valid() || !platform::writeAll(open_.get(), lineOf({tempName, source}))) {
    const int error = errno;
    open_.reset();  // opened again for the next move
    logSystemError(nullptr, true, error, "intake journal not written for %s: ", source);
  }
}

void IntakeJournal::hold(const QString& tempName, const QString& source) {
  std::lock_guard lock(mutex_);
  held_[tempName] = source;
}

void IntakeJournal::release(const QString& tempName) {
  std::lock_guard lock(mutex_);
  held_.erase(tempName);
}

void IntakeJournal::checkpoint() {
  std::lock_guard lock(mutex_);
  // The next move starts a new journal.
  open_.reset();
  if (folder_.isEmpty()) return;
  if (QFileInfo::exists(path())) {
    if (!QFileInfo::exists(oldPath())) {
      QFile::rename(path(), oldPath());
    } else {
      // The last files.xml was not written: the old entries stay needed.
      QFile current(path());
      if (current.open(QIODevice::ReadOnly) && appendBytes(oldPath(), current.readAll())) QFile::remove(path());
    }
  }
  // Files not in the list being written stay journaled.
  QByteArray stillHeld;
  for (const auto& [tempName, source] : held_) stillHeld += lineOf({tempName, source});
  if (!stillHeld.isEmpty() && !appendBytes(path(), stillHeld)) {
    logSystemError(nullptr, true, errno, "intake journal not written for %i files whose fonts are being extracted: ",
                   int(held_.size()));
  }
}

void IntakeJournal::checkpointWritten() {
  std::lock_guard lock(mutex_);
  if (!folder_.isEmpty()) QFile::remove(oldPath());
}

std::vector<IntakeJournal::Entry> IntakeJournal::entries() const {
  std::lock_guard lock(mutex_);
  std::vector<Entry> list;
  if (folder_.isEmpty()) return list;
  readEntries(oldPath(), list);
  readEntries(path(), list);
  return list;
}

int IntakeJournal::recover(const std::function<bool(const QString&)>& inWork) {
  const std::vector<Entry> list = entries();
  const QString tempBase = names_.base();
  std::lock_guard lock(mutex_);
  if (folder_.isEmpty()) return 0;
  open_.reset();
  int putBackCount = 0;
  QByteArray kept;
  for (const Entry& journaled : list) {
    const Entry entry{plausibleTempName(journaled, tempBase), journaled.source};
    if (entry.tempName.isEmpty()) {
      writelog("The intake journal names %s (from %s) outside the temporary folder %s: left alone", journaled.tempName,
               journaled.source, tempBase);
      continue;
    }
    const TempEntry found = temporaryEntry(entry.tempName);
    if (found == TempEntry::other) {
      writelog("The intake journal names %s (from %s), which is no file of the temporary folder: left alone",
               journaled.tempName, journaled.source);
      continue;
    }
    if (found == TempEntry::gone || inWork(entry.tempName)) continue;
    if (putBack(entry, names_)) {
      ++putBackCount;
    } else {
      kept += lineOf(entry);
    }
  }
  QFile::remove(oldPath());
  QFile::remove(path());
  // What could not go back is tried again at the next start.
  if (!kept.isEmpty()) appendBytes(path(), kept);
  return putBackCount;
}

}  // namespace intake
