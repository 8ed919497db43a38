// Starting programs with posix_spawn: the owned argument and environment
// vectors, the file actions, and one child process with its own process
// group. Programs get an argument vector, never a shell, so no text of a
// file name or a setting can become a command.
//
// The child starts with every signal unblocked and SIGPIPE at its default
// (the service blocks its stop signals in every thread and ignores SIGPIPE),
// with only its three standard descriptors open, and with the process's
// umask (077 in the program: what it makes is its owner's alone).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <spawn.h>
#include <sys/types.h>

#include <mutex>
#include <vector>

namespace platform {

// Owned C strings for the argument and environment vectors of posix_spawn.
class SpawnStrings {
 public:
  void add(const QByteArray& text) { texts_.push_back(text); }
  char** vector();

 private:
  std::vector<QByteArray> texts_;
  std::vector<char*> pointers_;
};

// The calling process's environment with `changes` (name, value) set on top.
SpawnStrings environmentWith(const std::vector<std::pair<QString, QString>>& changes);

class SpawnFileActions {
 public:
  SpawnFileActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnFileActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnFileActions(const SpawnFileActions&) = delete;
  SpawnFileActions& operator=(const SpawnFileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

struct SpawnRequest {
  QString program;  // a path; run as it is (no search of PATH)
  QStringList arguments;
  QString workingFolder;  // empty: the program's own
  // The child's standard descriptors; -1: /dev/null.
  int standardInput = -1;
  int standardOutput = -1;
  int standardError = -1;
};

// One child in a process group of its own (its id is the child's), so that
// ending it ends whatever it started. `waitForEnd` is called by one thread
// (the watcher); `endGroup` by any thread, also while the watcher waits.
class SpawnedProcess {
 public:
  // Starts the program; `startError()` is the errno when it could not start.
  explicit SpawnedProcess(const SpawnRequest& request);
  // Ends the group of a child still running and reaps it.
  ~SpawnedProcess();
  SpawnedProcess(const SpawnedProcess&) = delete;
  SpawnedProcess& operator=(const SpawnedProcess&) = delete;

  bool started() const { return pid_ > 0; }
  int startError() const { return startError_; }
  pid_t pid() const { return pid_; }

  // Blocks until the child ends; then ends the rest of its process group (a
  // program's background children end with it) and reaps the child. Returns
  // the exit code, 128 + the signal number when a signal ended it.
  int waitForEnd();
  // Sends `signal` to the whole process group while the child is not reaped
  // yet (its id can then not belong to anyone else). False when it was reaped.
  bool endGroup(int signal);
  // Without blocking: reaps a child that has ended (as waitForEnd does) and
  // says whether it has. For children watched on a timer.
  bool reapIfEnded();
  // Forgets a child that is to outlive this object (a program that runs
  // beside the service): it is neither ended nor waited for here.
  void release() { pid_ = -1; }

 private:
  pid_t pid_ = -1;
  int startError_ = 0;
  std::mutex reapMutex_;  // guards reaped_ against the group signals
  bool reaped_ = false;
  int exitCode_ = -1;
};

}  // namespace platform
