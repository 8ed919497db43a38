/*
 * Launches command lines without waiting for them and ends those that run too long. Each start
 * first clears out finished and overdue commands, so the time limit takes effect only when start
 * or reap is called.
 */
#include "engine/watch/DetachedCommands.h"

#include "app/Logs.h"
#include "model/settings/MonitoredProcesses.h"
#include "platform/Spawn.h"

struct DetachedCommands::Command {
  std::unique_ptr<platform::SpawnedProcess> process;
  std::chrono::steady_clock::time_point started;
};

DetachedCommands::DetachedCommands(std::chrono::milliseconds limit) : limit_(limit) {}

// Defaulted here because destroying the list needs the complete Command type.
DetachedCommands::~DetachedCommands() = default;

std::size_t DetachedCommands::running() const { return commands_.size(); }

// Null means only that no program was named; a failed launch still returns an object, so callers
// must check started() too.
std::unique_ptr<platform::SpawnedProcess> startCommandLine(const QString& commandLine) {
  QStringList arguments = splitCommandLine(commandLine);
  if (arguments.isEmpty() || arguments.front().isEmpty()) return nullptr;
  platform::SpawnRequest request;
  request.program = arguments.takeFirst();
  request.arguments = arguments;
  return std::make_unique<platform::SpawnedProcess>(request);
}

void DetachedCommands::start(const QString& commandLine) {
  reap();
  std::unique_ptr<platform::SpawnedProcess> process = startCommandLine(commandLine);
  if (!process) {
    writelog("Could not start \"%s\": the command line names no program", commandLine);
    return;
  }
  if (!process->started()) {
    logSystemError(nullptr, true, process->startError(), "Could not start %s", commandLine);
    return;
  }
  debugLog("started %s pid %i", commandLine, int(process->pid()));
  commands_.push_back({std::move(process), std::chrono::steady_clock::now()});
}

void DetachedCommands::reap() {
  const auto now = std::chrono::steady_clock::now();
  // The ended check comes first, so a command that finished by itself is never logged as overdue.
  // The message gives the limit in whole seconds, not the real age: 1500 ms prints 1.
  std::erase_if(commands_, [&](Command& command) {
    if (command.process->reapIfEnded()) return true;
    if (now - command.started < limit_) return false;
    writelog("Ended command after %lli seconds: pid %i",
             static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(limit_).count()),
             int(command.process->pid()));
    // The destructor ends the group and reaps it.
    return true;
  });
}
