// The InDesign application as a child process of the program: the stand-in
// executable started with its own owner-only socket folder, connected, and
// ended by the child's own id (its process group), never by a name. The
// memory it uses is read from /proc.
#pragma once

#include "indesign/InDesignConnection.h"
#include "indesign/InDesignObjects.h"
#include "platform/Spawn.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace indesign {

struct InDesignLaunch {
  QString program;       // the stand-in executable
  QString socketParent;  // an owner-only folder for the socket is made in it
  QStringList fontFolders;
  bool systemFonts = true;
  QString faultsFile;  // the stand-in's fault switches (tests); empty: none
  std::chrono::milliseconds startTimeout{20'000};
  std::chrono::milliseconds callTimeout{120'000};
};

// The stand-in beside the running program.
QString standinBesideProgram();

// What the process uses, in bytes (the original's working set and page-file
// use: the resident set and the private data here), and its page faults.
struct ProcessMemory {
  std::uint64_t pageFaults = 0;
  std::uint64_t workingSet = 0;
  std::uint64_t peakWorkingSet = 0;
  std::uint64_t pageFileUse = 0;
  std::uint64_t peakPageFileUse = 0;
};

// From /proc/<pid>/status and /proc/<pid>/stat; none when the process is gone.
std::optional<ProcessMemory> readProcessMemory(pid_t pid);

class InDesignProcess {
 public:
  // Starts and connects; throws InDesignError (unavailable) when the
  // program cannot start or does not answer within the start time limit.
  explicit InDesignProcess(const InDesignLaunch& launch);
  // Ends the child's process group and removes the socket folder.
  ~InDesignProcess();
  InDesignProcess(const InDesignProcess&) = delete;
  InDesignProcess& operator=(const InDesignProcess&) = delete;

  pid_t pid() const { return child_->pid(); }
  IdApplication application() const { return IdApplication(connection_); }
  const std::shared_ptr<InDesignConnection>& connection() const { return connection_; }
  // Kills the child (SIGKILL to its group) and waits until it is reaped.
  void terminate();
  // Kills the child's group without waiting; safe from another thread.
  void kill();

 private:
  QString socketFolder_;
  std::unique_ptr<platform::SpawnedProcess> child_;
  std::shared_ptr<InDesignConnection> connection_;
};

}  // namespace indesign
