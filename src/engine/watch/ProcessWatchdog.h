// The process watchdog: on every scheduler pass (while the watchdog is on)
// it looks for each listed program among the running processes, by the file
// name of their executables in /proc (case ignored, any folder; a program
// named by a link also by the name of the file the link leads to), counts a
// program it started itself as running while that child lives, and starts
// every program that is missing, with its command line's argument vector
// (never a shell), in a process group of its own. A program that cannot be
// started is logged on every pass while it stays missing.
#pragma once

#include "model/settings/MonitoredProcesses.h"

#include <memory>
#include <vector>

#include <sys/types.h>

namespace platform {
class SpawnedProcess;
}

// The ids of the running processes whose executable has the file name
// `fileName` (case ignored), as far as /proc lets this user see them.
std::vector<pid_t> runningProgramIds(const QString& fileName);

class ProcessWatchdog {
 public:
  ProcessWatchdog();
  // The programs it started and that still run go on beside the program.
  ~ProcessWatchdog();
  ProcessWatchdog(const ProcessWatchdog&) = delete;
  ProcessWatchdog& operator=(const ProcessWatchdog&) = delete;

  // One pass: starts every program of `settings` that does not run.
  void checkMonitoredProcesses(const monitoredProcessesStruct& settings);

 private:
  struct StartedProgram {
    QString commandLine;
    std::unique_ptr<platform::SpawnedProcess> process;
  };
  // Started programs, reaped once they end.
  std::vector<StartedProgram> started_;
};
