#include "app/Logs.h"
#include "app/TraceBatch.h"
#include "app/UserLogMute.h"

#include "platform/AppendFile.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <malloc.h>
#include <unistd.h>

namespace {

struct LocalTime {
  int hour, minute, second, day, month, year;
};

// The C library's conversion takes a lock and walks the zone's rules; a
// thread writes many lines within one second.
LocalTime localNow() {
  thread_local std::time_t convertedSecond = -1;
  thread_local LocalTime converted{};
  const std::time_t now = std::time(nullptr);
  if (now != convertedSecond) {
    std::tm tm{};
    localtime_r(&now, &tm);
    converted = {tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900};
    convertedSecond = now;
  }
  return converted;
}

// Asked once per thread: every trace line names its thread, and gettid is a
// system call.
unsigned long threadId() {
  thread_local const unsigned long id = static_cast<unsigned long>(::gettid());
  return id;
}

// "%02d" of a clock or calendar field (below 100).
void appendTwoDigits(std::string& line, int value) {
  line.push_back(char('0' + value / 10));
  line.push_back(char('0' + value % 10));
}

void appendNumber(std::string& line, std::uint64_t value) {
  char digits[20];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  line.append(digits, end);
}

// A whole trace line, built as the bytes written: the prefix
// "%02d:%02d:%02d %lu %02d/%02d t%lu <marker>: ", the message and the line end.
// Written field by field: parsing a format string was a fiftieth of the
// busiest threads' time.
std::string traceLine(std::uint64_t tick, std::string_view marker, std::string_view message) {
  const LocalTime t = localNow();
  std::string line;
  line.reserve(64 + message.size());
  appendTwoDigits(line, t.hour);
  line.push_back(':');
  appendTwoDigits(line, t.minute);
  line.push_back(':');
  appendTwoDigits(line, t.second);
  line.push_back(' ');
  appendNumber(line, tick);
  line.push_back(' ');
  appendTwoDigits(line, t.day);
  line.push_back('/');
  appendTwoDigits(line, t.month);
  line.append(" t");
  appendNumber(line, threadId());
  line.push_back(' ');
  line.append(marker);
  line.append(": ");
  if (QByteArrayView(message.data(), qsizetype(message.size())).isValidUtf8()) {
    line.append(message);
  } else {
    // Bytes from outside (a name, a peer's reply) that are not UTF-8: the
    // trace stays UTF-8, with U+FFFD for each bad sequence.
    const QByteArray mended = QString::fromUtf8(message.data(), qsizetype(message.size())).toUtf8();
    line.append(mended.constData(), std::size_t(mended.size()));
  }
  line.push_back('\n');
  return line;
}

QString datedPrefix() {
  const LocalTime t = localNow();
  return platform::formatText("%02d:%02d:%02d %02d/%02d %4d : ", t.hour, t.minute, t.second, t.day, t.month, t.year);
}

QString userEchoPrefix() {
  const LocalTime t = localNow();
  return platform::formatText("%02d:%02d:%02d %02d/%02d : t%lu writelog :", t.hour, t.minute, t.second, t.day,
                              t.month, threadId());
}

QString mailEchoPrefix() {
  const LocalTime t = localNow();
  return platform::formatText("%02d:%02d:%02d %02d/%02d %4d : maillog :", t.hour, t.minute, t.second, t.day, t.month,
                              t.year);
}

// "name.ext" -> "nameOld.ext"
QString oldName(const QString& path) {
  const QFileInfo info(path);
  const QString suffix = info.suffix();
  const QString base = suffix.isEmpty() ? info.fileName() : info.completeBaseName();
  const QString name = suffix.isEmpty() ? base + QStringLiteral("Old") : base + QStringLiteral("Old.") + suffix;
  return platform::joinPath(info.path(), name);
}

}  // namespace

namespace {

// A step never holds more than this: a line that does not fit writes the
// held ones first.
constexpr std::size_t heldTraceLimit = 32 * 1024;

// The held lines sit in a buffer allocated once per thread, and their length
// is published only when a line is complete: the crash handler, running on
// the crashing thread, writes whole lines from it.
struct HeldLines {
  char bytes[heldTraceLimit];
  std::atomic<std::size_t> length{0};
};

// Constant-initialised, so the crash handler reads it without running any
// thread-local initialisation.
constinit thread_local HeldLines* heldForCrash = nullptr;

// This thread's batch.
struct HeldTrace {
  int batches = 0;
  int straight = 0;
  std::unique_ptr<HeldLines> lines;
  std::vector<HeldLog*> logs;
  ~HeldTrace() { heldForCrash = nullptr; }

  HeldLines& buffer() {
    if (!lines) {
      lines = std::make_unique<HeldLines>();
      heldForCrash = lines.get();
    }
    return *lines;
  }
};

HeldTrace& heldTrace() {
  thread_local HeldTrace held;
  return held;
}

// Lines handed over by a thread (handOverHeldTrace), written by the next
// trace write of any thread. A part of the one trace log, which lives as
// long as the process: appended and taken under the mutex (taken after the
// log's own locks); the length is published when lines are whole, for the
// crash handler.
struct HandedLines {
  static constexpr std::size_t limit = 64 * 1024;
  std::mutex mutex;
  char bytes[limit];
  std::atomic<std::size_t> length{0};
};

HandedLines& handedLines() {
  static HandedLines* const handed = new HandedLines;
  return *handed;
}

// The lines handed over, then `lines`, in one write to `fd`.
void writeAfterHanded(int fd, std::string_view lines);

// False when the line does not fit beside the held ones.
bool holdLine(HeldTrace& held, std::string_view line) {
  HeldLines& buffer = held.buffer();
  const std::size_t length = buffer.length.load(std::memory_order_relaxed);
  if (line.size() > heldTraceLimit - length) return false;
  std::memcpy(buffer.bytes + length, line.data(), line.size());
  buffer.length.store(length + line.size(), std::memory_order_release);
  return true;
}

}  // namespace

namespace {

// The trace's lines first: they led to what the other logs report.
void writeHeldLines() {
  writeHeldTrace();
  std::vector<HeldLog*> logs;
  logs.swap(heldTrace().logs);
  for (HeldLog* log : logs) log->writeHeld();
}

}  // namespace

TraceBatch::TraceBatch() { ++heldTrace().batches; }

TraceBatch::~TraceBatch() {
  if (--heldTrace().batches == 0) writeHeldLines();
}

TraceStraight::TraceStraight() {
  writeHeldLines();
  ++heldTrace().straight;
}

bool traceHeld() {
  const HeldTrace& held = heldTrace();
  return held.batches != 0 && held.straight == 0 && !Logs::instance().slowLogging();
}

void writeWhenHeldLinesEnd(HeldLog& log) {
  std::vector<HeldLog*>& logs = heldTrace().logs;
  if (std::find(logs.begin(), logs.end(), &log) == logs.end()) logs.push_back(&log);
}

TraceStraight::~TraceStraight() { --heldTrace().straight; }

void writeHeldTrace() {
  HeldLines* buffer = heldTrace().lines.get();
  const std::size_t length = buffer ? buffer->length.load(std::memory_order_relaxed) : 0;
  // Copied into a text kept by the thread: no allocation once it has grown.
  thread_local std::string lines;
  lines.assign(buffer ? buffer->bytes : "", length);
  // Lines handed over by other threads go out too: they may have led here.
  Logs::instance().writeTraceLines(lines);
  if (buffer) buffer->length.store(0, std::memory_order_release);
}

void handOverHeldTrace() {
  HeldLines* buffer = heldTrace().lines.get();
  const std::size_t length = buffer ? buffer->length.load(std::memory_order_relaxed) : 0;
  if (length == 0) return;
  HandedLines& handed = handedLines();
  {
    std::lock_guard lock(handed.mutex);
    const std::size_t handedLength = handed.length.load(std::memory_order_relaxed);
    if (length <= HandedLines::limit - handedLength) {
      std::memcpy(handed.bytes + handedLength, buffer->bytes, length);
      handed.length.store(handedLength + length, std::memory_order_release);
      buffer->length.store(0, std::memory_order_release);
      return;
    }
  }
  // No room: written now, after those handed over before.
  writeHeldTrace();
}

std::string_view takeHandedTraceForCrash() {
  HandedLines& handed = handedLines();
  const std::size_t length = handed.length.exchange(0, std::memory_order_acquire);
  return {handed.bytes, length};
}

std::string_view takeHeldTraceForCrash() {
  HeldLines* buffer = heldForCrash;
  if (!buffer) return {};
  // Taken: a second fault in the handler does not write them again.
  const std::size_t length = buffer->length.exchange(0, std::memory_order_acquire);
  return {buffer->bytes, length};
}

Logs& Logs::instance() {
  // Never destroyed: a worker abandoned at its stop time-out may still write
  // a line while the process ends (the lines are on disk when written).
  static Logs* const logs = new Logs;
  return *logs;
}

Logs::FileHandle Logs::openForAppend(const QString& path) {
  if (path.isEmpty()) return nullptr;
  FileHandle file(std::fopen(QFile::encodeName(path).constData(), "a"));
  // Line-buffered: a line is on disk when its writer returns, for readers
  // that follow the log and for the last lines before a crash.
  if (file) std::setvbuf(file.get(), nullptr, _IOLBF, 1 << 16);
  return file;
}

namespace {

platform::UniqueFd openTrace(const QString& path) { return platform::openForAppending(path, 0666); }

// A line the kernel does not take costs only that line.
void appendLine(int fd, QByteArrayView line) { platform::writeAll(fd, line); }

}  // namespace

void Logs::setTrace(platform::UniqueFd trace) {
  std::unique_lock replacing(traceHandle_);
  trace_ = std::move(trace);
}

void Logs::writeLine(std::FILE* file, const QString& prefix, const QString& message) {
  const QByteArray line = (prefix + message).toUtf8() + '\n';
  std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), file);
}

void Logs::setFolder(const QString& programFolder) {
  std::lock_guard lock(mutex_);
  close();
  tracePath_ = platform::joinPath(programFolder, QStringLiteral("debugLog.txt"));
  userLogPath_ = platform::joinPath(programFolder, QStringLiteral("Vandrel.log"));
  mailLogPath_ = platform::joinPath(programFolder, QStringLiteral("Mail.log"));
}

void Logs::open() {
  std::lock_guard lock(mutex_);
  if (slowLogging_) return;
  if (!trace_.valid()) setTrace(openTrace(tracePath_));
  if (!user_) user_ = openForAppend(userLogPath_);
}

void Logs::close() {
  std::lock_guard lock(mutex_);
  setTrace({});
  user_.reset();
  mail_.reset();
}

void Logs::setTraceOn(bool on) { traceOn_ = on; }
bool Logs::traceOn() const { return traceOn_; }

void Logs::setSlowLogging(bool on) {
  std::lock_guard lock(mutex_);
  slowLogging_ = on;
  if (on) close();
}

bool Logs::slowLogging() const { return slowLogging_; }

bool Logs::trace(std::string_view message) {
  if (!traceOn_) return false;
  std::string line = traceLine(platform::tickCount(), "", message);
  HeldTrace& held = heldTrace();
  if (traceHeld()) {
    if (holdLine(held, line)) return traceOn_;
    writeHeldTrace();
    if (holdLine(held, line)) return traceOn_;
  }
  writeTraceLines(line);
  return traceOn_;
}

void Logs::writeTraceLines(const std::string& lines) {
  if (lines.empty() && handedLines().length.load(std::memory_order_acquire) == 0) return;
  {
    std::shared_lock writing(traceHandle_);
    if (trace_.valid()) {
      writeAfterHanded(trace_.get(), lines);
      return;
    }
  }
  // Closed: slow logging, a log being trimmed or packed, or not opened yet.
  std::lock_guard lock(mutex_);
  if (trace_.valid()) {
    writeAfterHanded(trace_.get(), lines);
    return;
  }
  platform::UniqueFd opened = openTrace(tracePath_);
  if (opened.valid()) writeAfterHanded(opened.get(), lines);
  if (!slowLogging_) setTrace(std::move(opened));
}

namespace {

void writeAfterHanded(int fd, std::string_view lines) {
  HandedLines& handed = handedLines();
  if (handed.length.load(std::memory_order_acquire) == 0) {
    if (!lines.empty()) appendLine(fd, QByteArrayView(lines.data(), qsizetype(lines.size())));
    return;
  }
  // Under the lock until written: lines that follow the handed ones in
  // another thread wait for them.
  std::lock_guard lock(handed.mutex);
  thread_local std::string joined;
  joined.assign(handed.bytes, handed.length.load(std::memory_order_relaxed));
  joined.append(lines);
  if (!joined.empty()) appendLine(fd, QByteArrayView(joined.data(), qsizetype(joined.size())));
  handed.length.store(0, std::memory_order_release);
}

}  // namespace

namespace {
std::atomic<bool> userLogMutedFlag{false};
}  // namespace

void setUserLogMuted(bool muted) { userLogMutedFlag = muted; }
bool userLogMuted() { return userLogMutedFlag; }

void Logs::user(const QString& message) {
  if (userLogMutedFlag) return;
  writeEchoed(user_, userLogPath_, userEchoPrefix(), message);
}

void Logs::mail(const QString& message) { writeEchoed(mail_, mailLogPath_, mailEchoPrefix(), message); }

void Logs::writeEchoed(FileHandle& log, const QString& path, const QString& echoPrefix, const QString& message) {
  // Held trace lines come before the line they may have led to.
  writeHeldTrace();
  std::lock_guard lock(mutex_);
  if (slowLogging_ || !log) log = openForAppend(path);
  if (log) writeLine(log.get(), datedPrefix(), message);
  if (slowLogging_) log.reset();
  if (!traceOn_) return;
  const QByteArray echo = (echoPrefix + message).toUtf8() + '\n';
  if (trace_.valid()) {
    appendLine(trace_.get(), echo);
  } else if (const platform::UniqueFd once = openTrace(tracePath_); once.valid()) {
    appendLine(once.get(), echo);
  }
}

void Logs::systemError(QString* output, bool alsoUserLog, int errorNumber, const QString& message) {
  const QString text = platform::systemErrorText(errorNumber);
  if (output) {
    *output = errorNumber == 0 ? text : platform::formatText("Error %i : ", errorNumber) + text;
  }
  writeHeldTrace();
  const QString suffix = platform::formatText("  --  Systemerror : no: %lu  %s", static_cast<unsigned long>(errorNumber), text);
  std::lock_guard lock(mutex_);
  // Separate handles, so the line reaches the disk even if the process dies next.
  if (traceOn_) {
    if (FileHandle file = openForAppend(tracePath_)) writeLine(file.get(), datedPrefix() + message, suffix);
  }
  if (alsoUserLog) {
    if (FileHandle file = openForAppend(userLogPath_)) writeLine(file.get(), datedPrefix() + message, suffix);
  }
}

void Logs::trim(qint64 traceMaxBytes, qint64 userMaxBytes) {
  std::lock_guard lock(mutex_);
  const auto trimOne = [](const QString& path, qint64 limit, FileHandle& handle) {
    if (handle) std::fflush(handle.get());
    if (path.isEmpty() || QFileInfo(path).size() <= limit) return;
    const bool wasOpen = static_cast<bool>(handle);
    handle.reset();
    const QString old = oldName(path);
    QFile::remove(old);
    QFile::rename(path, old);
    if (wasOpen) handle = openForAppend(path);
  };
  if (!tracePath_.isEmpty() && QFileInfo(tracePath_).size() > traceMaxBytes) {
    const bool wasOpen = trace_.valid();
    setTrace({});
    const QString old = oldName(tracePath_);
    QFile::remove(old);
    QFile::rename(tracePath_, old);
    if (wasOpen) setTrace(openTrace(tracePath_));
  }
  trimOne(userLogPath_, userMaxBytes, user_);
}

bool logHeapUsed() {
  const struct mallinfo2 info = mallinfo2();
  return debugLog("heapused : %lu", static_cast<unsigned long>(info.uordblks + info.hblkhd));
}

void logSizeof(const char* name, std::size_t size) { debugLog("sizeof %s is %lu", name, static_cast<unsigned long>(size)); }
