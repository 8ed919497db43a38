// The commands the dialog monitor runs: started with their argument vectors
// (never a shell) in process groups of their own, not waited for, reaped on
// later passes, and ended when they run past their time limit or when the
// monitor goes.
#pragma once

#include <QString>

#include <chrono>
#include <memory>
#include <vector>

namespace platform {
class SpawnedProcess;
}

// Starts a command line of the settings as its program and argument vector
// (splitCommandLine), in a process group of its own; null when the line names
// no program.
std::unique_ptr<platform::SpawnedProcess> startCommandLine(const QString& commandLine);

class DetachedCommands {
 public:
  explicit DetachedCommands(std::chrono::milliseconds limit = std::chrono::minutes(10));
  ~DetachedCommands();
  DetachedCommands(const DetachedCommands&) = delete;
  DetachedCommands& operator=(const DetachedCommands&) = delete;

  // Starts the command line; a command that cannot start is logged.
  void start(const QString& commandLine);
  // Reaps the commands that ended and ends those past the limit.
  void reap();
  std::size_t running() const;

 private:
  struct Command;
  std::chrono::milliseconds limit_;
  std::vector<Command> commands_;
};
