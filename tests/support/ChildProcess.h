// A program run by a test, started with posix_spawn (QProcess's clone-based
// start aborts inside ThreadSanitizer's runtime). The child gets a
// parent-death signal (SIGKILL, through util-linux's setpriv), so a test that
// crashes leaves no orphan holding ctest's pipes. Its output goes to files of
// the object's own (a child never blocks on a full pipe) unless it is
// forwarded to the test's own output or sent to a named file. Its standard
// input is a pipe the object holds open until it goes away.
//
// One thread uses an object; the parent-death signal follows the thread that
// started the child, so start long-lived children on the test's main thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

#include <optional>
#include <utility>
#include <vector>

namespace testsupport {

struct ChildOptions {
  QString workingDirectory;                              // empty: the test's
  std::vector<std::pair<QString, QString>> environment;  // set on top of the test's
  bool forwardOutput = false;   // standard output and error go where the test's go
  QString standardOutputFile;   // standard output into this file instead
};

class ChildProcess {
 public:
  // Throws std::runtime_error when the program cannot be started.
  ChildProcess(const QString& program, const QStringList& arguments, ChildOptions options = {});
  // Kills a child still running and reaps it.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  void signal(int number);
  void kill();
  // The exit code; -1 when it ended by a signal or not within `timeoutMs`.
  int waitForExit(int timeoutMs = 30'000);
  // The signal that ended it, 0 when it exited or runs.
  int terminatingSignal() const { return signal_; }

  // Captured standard output and error so far.
  QByteArray output() const;
  QByteArray errors() const;
  // The first complete line of standard output after the lines already
  // taken (without its line end); nothing when none came within `timeoutMs`
  // or the child ended without one.
  std::optional<QByteArray> takeLine(int timeoutMs);
  // Standard output after the lines already taken.
  QByteArray untakenOutput() const;

 private:
  bool reap(bool block);

  QTemporaryDir outputFolder_;
  int input_ = -1;  // the write end of the child's standard input
  pid_t pid_ = -1;
  bool ended_ = false;
  int exitCode_ = -1;
  int signal_ = 0;
  qsizetype taken_ = 0;  // bytes of standard output taken as lines
};

struct ProgramRun {
  int exitCode = -1;  // -1: ended by a signal, did not start or timed out
  QByteArray output;
  QByteArray errors;
};

// Runs a program to its end (killed after `timeoutMs`).
ProgramRun runProgram(const QString& program, const QStringList& arguments, const ChildOptions& options = {},
                      int timeoutMs = 60'000);

}  // namespace testsupport
