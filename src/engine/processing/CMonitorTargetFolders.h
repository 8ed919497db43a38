// The folder-monitoring worker: every 10 seconds it runs the monitor check of
// about a sixth of the folders that have monitoring on (each folder comes
// round every `spread` cycles), lets the alerts of folders in error state
// raise themselves when due, and sends the all-clear once no folder with an
// alert in progress is in error any more.
//
// The alert records themselves (raise, clear, the all-clear mail and SMS)
// belong to the folder alerts; they come in through AlertHooks.
#pragma once

#include "engine/CVandrelThread.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <vector>

class CMonitorTargetFolders : public CVandrelThread {
 public:
  static constexpr std::uint32_t cycleMs = 10'000;

  struct AlertHooks {
    // Each of the folder's four alerts raises itself when due.
    std::function<void(FolderNode&)> raiseDueAlerts;
    // Step two of a cycle over the folders with an alert in progress: the
    // all-clear and the clearing of the e-mail and SMS alerts. The hook takes
    // the folders off the list it is given.
    std::function<void(std::vector<FolderNode*>&)> clearAlerts;
  };

  // The hot folders a cycle looks at (the engine's model's folders).
  using FolderSource = std::function<std::vector<FolderNode*>()>;

  // A cycle runs while `runState` (the engine's) says processing runs.
  explicit CMonitorTargetFolders(std::shared_ptr<const RunState> runState, AlertHooks hooks = {},
                                 FolderSource folders = {});

  // The folders whose alert is in progress (not owned).
  void addFolder(FolderNode* folder);
  void removeFolder(FolderNode* folder);
  std::vector<FolderNode*> alertFolders() const;

  // Folders per part of a cycle: the number of folders divided by 6, at least 1.
  static int spreadFor(std::size_t folderCount) { return std::max<int>(1, int(folderCount / 6)); }
  // One cycle over `folders` (last to first); the monitor check of a folder
  // runs when (position + cycle) modulo spread is 0.
  void runCycle(const std::vector<FolderNode*>& folders);
  int cycle() const { return cycle_; }

 protected:
  void go() override;

 private:
  const std::shared_ptr<const RunState> runState_;
  const AlertHooks hooks_;
  const FolderSource folders_;
  mutable std::mutex foldersMutex_;
  std::vector<FolderNode*> alertFolders_;
  int cycle_ = 0;
  int spread_ = 1;
};
