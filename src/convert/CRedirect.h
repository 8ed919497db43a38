// A console program run for a conversion: its standard output and error come
// through pipes that are copied, chunk by chunk, into the trace and into a
// log file, and the program's end is seen through a process descriptor. One
// thread of the object's own does both (a poll over the two pipes and the
// process): a run costs one thread start and one wake-up of the caller.
// Callers wait on `endedEvent` (with their own stop event) or with
// `waitForChild`; it is set once the program has ended and everything it
// printed is in the log.
//
// The program gets an argument vector (platform/Spawn.h), never a shell; its
// standard input is empty (/dev/null), so a program that reads it ends
// instead of waiting forever. It runs in a process group of its own: ending
// it (clean-up, time limit, stop) ends everything it started, and its
// background processes end with it when it ends by itself.
//
// Classes that override the output operations call cleanUp() in their own
// destructor (the object's thread calls them until it returns).
//
// One thread drives an object (start, wait, clean-up); the object's own
// thread has ended when `cleanUp` returns. The log file is written by the
// object's thread and, before that starts and after it ended, by the driver.
#pragma once

#include "platform/Event.h"
#include "platform/Spawn.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

class CRedirect {
 public:
  static constexpr std::size_t chunkSize = 1024;
  // What a program is granted after SIGTERM before it is killed.
  static constexpr std::uint32_t terminateGrace = 2000;

  struct Command {
    QString program;
    QStringList arguments;
    QString workingFolder;  // empty: the program's own
    // The command as one line, for the trace and the first line of the log.
    QString text() const;
  };

  CRedirect() = default;
  // Runs the clean-up.
  virtual ~CRedirect();
  CRedirect(const CRedirect&) = delete;
  CRedirect& operator=(const CRedirect&) = delete;

  // True when the child runs. `logPath` empty: no log. When the program
  // cannot start, "Unable to start %ls" goes to the log and `startError()`
  // holds the errno.
  bool StartChildProcess(const Command& command, const QString& logPath);
  // True when the child ended within `timeoutMs`; otherwise it is stopped
  // (clean-up) and the result is false.
  bool waitForChild(std::uint32_t timeoutMs);
  bool isChildRunning() const { return running_.load(); }
  // Set when the child has ended (and by the clean-up).
  platform::Event& endedEvent() { return ended_; }
  // The exit code once ended (128 + signal when a signal ended it), else -1.
  int exitCode() const { return exitCode_.load(); }
  int startError() const { return startError_; }
  // Ends a child still running (SIGTERM to its group, SIGKILL after the
  // grace), waits for the threads, closes the log. Safe to call twice.
  void cleanUp();

 protected:
  virtual void OnChildBegin() {}
  virtual void OnChildStdOutWrite(const QByteArray& chunk);
  virtual void OnChildStdErrWrite(const QByteArray& chunk);
  virtual void OnChildEnd() {}

 private:
  void run();
  // Reads one chunk; false at the end of the pipe.
  bool readChunk(int fd, bool errorStream);
  void drain(int fd, bool errorStream);
  void appendToLog(const QByteArray& chunk);

  std::unique_ptr<platform::SpawnedProcess> child_;
  int startError_ = 0;
  std::atomic<int> exitCode_{-1};
  std::atomic<bool> running_{false};
  platform::Event ended_{true, false};
  int stopRun_ = -1;     // eventfd: the thread drains the pipes and ends
  int processFd_ = -1;   // pidfd of the child: readable when it ended
  int outputPipe_ = -1;  // read ends, ours
  int errorPipe_ = -1;
  std::thread runner_;
  QFile log_;
};
