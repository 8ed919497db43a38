/*
 * Keeps the newest lines of the finished and failed logs in two rings in memory and appends each
 * new line to its log file. A new line enters its ring at once, while its bytes may wait in a
 * buffer during a burst and go out together. mutex_ guards the folder and the ring contents,
 * fileMutex_ the buffers and open files. Since path() locks mutex_ itself, it has to be called
 * before either lock is taken.
 */
#include "engine/processing/FileLogs.h"

#include "app/Logs.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>

namespace {

// A line as written now (UTF-8) or by older versions (Windows-1252): bytes
// that are not valid UTF-8 are the older form.
QString lineText(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(bytes);
  return utf8.hasError() ? platform::fromAnsi(bytes) : text;
}

}  // namespace

// Fields are kept as offset and length into the line's own copy, so "ab", a tab and "c" give {0,
// 2} and {3, 1}. The last field takes the rest of the line, further tabs included. A line one
// field short is accepted with an empty last field; a shorter one leaves the slot unused.
bool logLineType::parseLine(const QString& line) {
  active = false;
  type = itemType;
  buffer_ = line;
  qsizetype start = 0;
  int found = 0;
  for (; found < fieldCount; ++found) {
    const qsizetype tab = found + 1 < fieldCount ? buffer_.indexOf(QLatin1Char('\t'), start) : -1;
    if (tab < 0) {
      fields_[static_cast<std::size_t>(found)] = {start, buffer_.size() - start};
      ++found;
      break;
    }
    fields_[static_cast<std::size_t>(found)] = {start, tab - start};
    start = tab + 1;
  }
  if (found < fieldCount - 1) {
    buffer_.clear();
    used_ = false;
    return false;
  }
  if (found == fieldCount - 1) fields_[fieldCount - 1] = {buffer_.size(), 0};
  used_ = true;
  return true;
}

QStringView logLineType::field(int index) const {
  if (!used_ || index < 0 || index >= fieldCount) return {};
  const auto [offset, length] = fields_[static_cast<std::size_t>(index)];
  return QStringView(buffer_).mid(offset, length);
}

// Rebuilds and parses the whole line, because a text of another length shifts the offsets of the
// fields behind it. parseLine() resets the active flag, so it is saved and put back.
void logLineType::replaceField(int index, const QString& text) {
  if (!used_ || index < 0 || index >= fieldCount) return;
  QStringList parts;
  for (int i = 0; i < fieldCount; ++i) parts << (i == index ? text : field(i).toString());
  const bool wasActive = active;
  parseLine(parts.join(QLatin1Char('\t')));
  active = wasActive;
}

void FileLogRing::reset(std::size_t capacity) {
  // At least one slot, since add() writes to a slot without a check and takes the position modulo
  // the size.
  slots_.assign(capacity == 0 ? 1 : capacity, logLineType());
  next_ = 0;
  changed = true;
}

void FileLogRing::add(const QString& line, bool active) {
  logLineType& slot = slots_[next_];
  slot.parseLine(line);
  slot.active = active && slot.isUsed();
  slot.rowCurrent = true;
  // The position moves on even when the line was rejected; once the ring is full, the next add
  // overwrites the oldest line.
  next_ = (next_ + 1) % slots_.size();
}

std::vector<const logLineType*> FileLogRing::inOrder() const {
  std::vector<const logLineType*> lines;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    // Starting at the write position gives the oldest line first: with 4 slots and next_ at 1 the
    // order is 1, 2, 3, 0. Slots not yet filled are skipped.
    const logLineType& slot = slots_[(next_ + i) % slots_.size()];
    if (slot.isUsed()) lines.push_back(&slot);
  }
  return lines;
}

void FileLogs::configure(const QString& folder, std::size_t ringSize) {
  // Lines still waiting go to the folder they were written for.
  writeHeld();
  // Locked only now, because writeHeld() above takes mutex_ through path().
  std::lock_guard guard(mutex_);
  folder_ = folder;
  finished_.reset(ringSize);
  failed_.reset(ringSize);
}

QString FileLogs::path(Kind kind) const {
  std::lock_guard guard(mutex_);
  const QString folder = folder_.isEmpty() ? platform::programFolder() : folder_;
  return platform::joinPath(folder, kind == finished ? QStringLiteral("finished.log") : QStringLiteral("failed.log"));
}

void FileLogs::loadFromFiles() {
  for (Kind kind : {finished, failed}) {
    QFile file(path(kind));
    if (!file.open(QIODevice::ReadOnly)) continue;
    FileLogRing& target = ring(kind);
    std::lock_guard guard(mutex_);
    // Only the newest lines fit; keep no more than the ring holds.
    std::deque<QString> lines;
    std::size_t total = 0;
    while (!file.atEnd()) {
      QByteArray bytes = file.readLine();
      while (bytes.endsWith('\n') || bytes.endsWith('\r')) bytes.chop(1);
      if (bytes.isEmpty()) continue;
      lines.push_back(lineText(bytes));
      ++total;
      if (lines.size() > target.capacity()) lines.pop_front();
    }
    // The number of dropped lines is the position the first kept line would have had if all had
    // been added in turn: 250 lines for a ring of 100 drop 150, and 150 modulo 100 is slot 50.
    target.setWritePosition(total - lines.size());
    for (const QString& line : lines) {
      logLineType probe;
      // Only the failed log has active lines; the mark in field 4 restores the flag after a
      // restart.
      const bool active = kind == failed && probe.parseLine(line) && probe.field(4) == QLatin1String(activeMark);
      target.add(line, active);
    }
    target.changed = true;
  }
}

QString FileLogs::formatLine(const QDateTime& localTime, const QStringList& fields) {
  const QDate date = localTime.date();
  const QTime time = localTime.time();
  // The C library's formatting: QString's own took a fiftieth of the action
  // worker's time in a burst.
  char stamp[48];
  const int length = std::snprintf(stamp, sizeof stamp, "%4d %02d/%02d %02d:%02d:%02d", date.year(), date.month(),
                                   date.day(), time.hour(), time.minute(), time.second());
  // snprintf returns the length it wanted, which may exceed the buffer, or a negative value on
  // error; the clamp keeps it within 0 to 47.
  QString line = QString::fromLatin1(stamp, std::clamp(length, 0, int(sizeof stamp) - 1));
  line += QLatin1Char('\t');
  line += fields.join(QLatin1Char('\t'));
  return line;
}

void FileLogs::addLine(Kind kind, const QString& line, bool active) {
  FileLogRing& target = ring(kind);
  {
    std::lock_guard guard(mutex_);
    target.add(line, active);
  }
  target.changed = true;
  // Called after the block above has released mutex_, which appendToFile() needs for path().
  appendToFile(kind, line);
}

bool FileLogs::hasActiveFailure(const QString& name, const QString& folder) {
  std::lock_guard guard(mutex_);
  for (const logLineType* line : failed_.inOrder()) {
    if (line->active && line->field(2).compare(name, Qt::CaseInsensitive) == 0 &&
        line->field(3).compare(folder, Qt::CaseInsensitive) == 0) {
      return true;
    }
  }
  return false;
}

void FileLogs::refreshFailedMarks() {
  std::lock_guard guard(mutex_);
  bool cleared = false;
  for (std::size_t i = 0; i < failed_.capacity(); ++i) {
    logLineType& line = failed_.slot(i);
    if (!line.isUsed()) break;
    if (!line.active) continue;
    // A failure stays active as long as its file still exists under the folder in field 3 and the
    // name in field 2.
    if (QFileInfo::exists(platform::joinPath(line.field(3).toString(), line.field(2).toString()))) continue;
    line.active = false;
    // Changes the line in the ring only; the log file keeps the text it was written with.
    line.replaceField(4, QString::fromLatin1(clearedMark));
    line.rowCurrent = false;
    cleared = true;
  }
  if (cleared) failed_.changed = true;
}

// Returns copies, because the pointers from inOrder() lead into slots that a later add() may
// overwrite once the lock is gone.
std::vector<QStringList> FileLogs::copyLines(Kind kind) const {
  std::lock_guard guard(mutex_);
  std::vector<QStringList> lines;
  for (const logLineType* line : (kind == finished ? finished_ : failed_).inOrder()) {
    QStringList fields;
    for (int i = 0; i < logLineType::fieldCount; ++i) fields << line->field(i).toString();
    lines.push_back(std::move(fields));
  }
  return lines;
}

void FileLogs::clear(Kind kind) {
  const QString logPath = path(kind);
  std::lock_guard guard(mutex_);
  {
    // Here both locks are held, mutex_ first. The other methods finish path() before they lock
    // fileMutex_, so the opposite order does not arise.
    std::lock_guard files(fileMutex_);
    // Lines not yet appended belong to the log being cleared.
    waiting_[kind] = {};
    // Closed before the removal: on Linux a descriptor left open would still lead to the deleted
    // file.
    files_[kind].close();
    QFile::remove(logPath);
  }
  FileLogRing& target = ring(kind);
  target.reset(target.capacity());
}

namespace {

// A burst holds no more than this many lines (or bytes) of a log before
// they are appended.
constexpr int maxWaitingLines = 64;
constexpr qsizetype maxWaitingBytes = 16 * 1024;

}  // namespace

FileLogs::~FileLogs() { writeHeld(); }

void FileLogs::appendToFile(Kind kind, const QString& line) {
  // UTF-8: a Linux file name of any script fits.
  const QByteArray bytes = line.toUtf8() + "\r\n";
  const QString logPath = path(kind);
  std::lock_guard guard(fileMutex_);
  Waiting& waiting = waiting_[kind];
  waiting.bytes += bytes;
  ++waiting.lines;
  // The new line is already counted here, so the 64th line of a burst, or the one that brings the
  // buffer to 16,384 bytes, writes the whole batch at once.
  if (traceHeld() && waiting.lines < maxWaitingLines && waiting.bytes.size() < maxWaitingBytes) {
    writeWhenHeldLinesEnd(*this);
    return;
  }
  appendWaiting(kind, logPath);
}

void FileLogs::writeHeld() {
  // Indexed by Kind below, so the order here must match the values of finished and failed.
  const QString logPaths[2] = {path(finished), path(failed)};
  std::lock_guard guard(fileMutex_);
  for (Kind kind : {finished, failed}) {
    if (waiting_[kind].lines != 0) appendWaiting(kind, logPaths[kind]);
  }
}

// The caller holds fileMutex_ and has worked out logPath beforehand.
void FileLogs::appendWaiting(Kind kind, const QString& logPath) {
  Waiting& waiting = waiting_[kind];
  platform::NamedAppendFile& file = files_[kind];
  const bool written = file.append(logPath, waiting.bytes);
  // Emptied after a failed append too, so those lines are not tried again and the buffer cannot
  // grow while the log stays unwritable.
  waiting = {};
  if (!written) {
    file.close();
    writelog("Could not open log %s", logPath);
    return;
  }
  // Slow logging keeps no log open between lines.
  if (Logs::instance().slowLogging()) file.close();
}
