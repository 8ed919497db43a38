// The three text logs of the program folder: the trace debugLog.txt, the user
// log Vandrel.log and the mail log Mail.log. Lines are UTF-8 with LF line ends
// and never interleave: the user and mail logs are written under one lock,
// and each trace line is one write(2) to a descriptor opened for appending,
// which the kernel never splits, so threads tracing files do not queue for
// each other. Inside a TraceBatch (app/TraceBatch.h) a thread holds its
// trace lines and writes them with one write(2) before the step's visible
// effect. Every user-log and mail-log line is echoed into the trace.
// Nothing here throws: a log that cannot be opened costs only its line.
#pragma once

#include "platform/Format.h"
#include "platform/Owned.h"
#include "platform/UniqueFd.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string_view>

// A record's address as the trace lines print it ("%x").
inline std::uintptr_t traceAddress(const void* record) { return reinterpret_cast<std::uintptr_t>(record); }

class Logs {
 public:
  static constexpr qint64 traceLimit = 200'000'000;
  static constexpr qint64 userLogLimit = 20'000'000;

  // The global logs object of the process; it lives until the process ends
  // (never destroyed, so a worker that outlives main still logs safely).
  static Logs& instance();

  // Sets the three paths inside `programFolder`; closes what was open.
  void setFolder(const QString& programFolder);
  // Opens the trace and the user log and keeps them open (not under slow logging).
  void open();
  void close();

  void setTraceOn(bool on);
  bool traceOn() const;
  void setSlowLogging(bool on);
  bool slowLogging() const;

  const QString& tracePath() const { return tracePath_; }
  const QString& userLogPath() const { return userLogPath_; }

  // A trace line of UTF-8 text; bytes that are not UTF-8 become U+FFFD.
  bool trace(std::string_view message);
  void user(const QString& message);
  void mail(const QString& message);
  void systemError(QString* output, bool alsoUserLog, int errorNumber, const QString& message);

  // Renames an over-long log to its name with "Old" before the extension and
  // starts a new one. Called by the scheduler's clean-up.
  void trim(qint64 traceMaxBytes = traceLimit, qint64 userMaxBytes = userLogLimit);

  // Held by the crash-dump upload while it closes or moves a log: trace lines
  // wait until it is released. No other lock may be taken while it is held.
  std::recursive_mutex& mutex() { return mutex_; }

 private:
  using FileHandle = Owned<std::FILE, ::fclose>;

  static FileHandle openForAppend(const QString& path);
  static void writeLine(std::FILE* file, const QString& prefix, const QString& message);
  // Opens or closes the trace descriptor; the caller holds mutex_.
  void setTrace(platform::UniqueFd trace);
  // A dated line in the user or mail log, echoed into the trace.
  void writeEchoed(FileHandle& log, const QString& path, const QString& echoPrefix, const QString& message);
  // Appends formatted trace lines with one write, opening the trace if needed.
  void writeTraceLines(const std::string& lines);
  friend void writeHeldTrace();

  std::recursive_mutex mutex_;
  QString tracePath_;
  QString userLogPath_;
  QString mailLogPath_;
  // Written under a shared hold of traceHandle_ (each line one write),
  // replaced under mutex_ and an exclusive hold.
  platform::UniqueFd trace_;
  std::shared_mutex traceHandle_;
  FileHandle user_;
  FileHandle mail_;
  std::atomic<bool> traceOn_{false};
  std::atomic<bool> slowLogging_{false};
};

// The trace; returns whether tracing is on.
template <class... Args>
bool debugLog(const char* format, const Args&... args) {
  if (!Logs::instance().traceOn()) return false;
  return Logs::instance().trace(platform::formatUtf8(format, args...));
}

// For places where the process may die next. Outside a TraceBatch every
// trace line is in the kernel when its call returns, so it is the same as
// debugLog; inside one, call writeHeldTrace() first where it matters.
template <class... Args>
bool debugLogFlush(const char* format, const Args&... args) {
  if (!Logs::instance().traceOn()) return false;
  return Logs::instance().trace(platform::formatUtf8(format, args...));
}

// A line of the user log, echoed into the trace.
template <class... Args>
void writelog(const char* format, const Args&... args) {
  Logs::instance().user(platform::formatText(format, args...));
}

// A line of the mail log, echoed into the trace.
template <class... Args>
void maillog(const char* format, const Args&... args) {
  Logs::instance().mail(platform::formatText(format, args...));
}

// Logs a system error (errno) with the system's own text. `output`, when given,
// receives "Error %i : " and the system text (the text alone for error 0).
template <class... Args>
void logSystemError(QString* output, bool alsoUserLog, int errorNumber, const char* format, const Args&... args) {
  Logs::instance().systemError(output, alsoUserLog, errorNumber, platform::formatText(format, args...));
}

// Traces "heapused : %lu" with the bytes the allocator has in use.
bool logHeapUsed();
void logSizeof(const char* name, std::size_t size);
