/*
 * Repeats a cycle until the stop event is set: walk the folders, check a share of the monitored
 * ones, raise due alerts, then hand the folders with an alert in progress to the clearing hook.
 * The list of those folders is shared with callers on other threads and guarded by foldersMutex_.
 */
#include "engine/processing/CMonitorTargetFolders.h"

#include "app/Logs.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "platform/Clock.h"

#include <algorithm>

CMonitorTargetFolders::CMonitorTargetFolders(std::shared_ptr<const RunState> runState, AlertHooks hooks,
                                             FolderSource folders)
    : CVandrelThread(QStringLiteral("CMonitorTargetFolders"), shortStopTimeout),
      runState_(std::move(runState)),
      hooks_(std::move(hooks)),
      folders_(std::move(folders)) {}

void CMonitorTargetFolders::addFolder(FolderNode* folder) {
  std::lock_guard guard(foldersMutex_);
  if (std::find(alertFolders_.begin(), alertFolders_.end(), folder) == alertFolders_.end()) {
    alertFolders_.push_back(folder);
  }
}

void CMonitorTargetFolders::removeFolder(FolderNode* folder) {
  std::lock_guard guard(foldersMutex_);
  std::erase(alertFolders_, folder);
}

std::vector<FolderNode*> CMonitorTargetFolders::alertFolders() const {
  std::lock_guard guard(foldersMutex_);
  return alertFolders_;
}

void CMonitorTargetFolders::runCycle(const std::vector<FolderNode*>& folders) {
  for (std::size_t i = folders.size(); i-- > 0 && runState_->processingRunning.load();) {
    FolderNode& folder = *folders[i];
    // With 18 folders the spread is 3, so cycle 4 checks positions 17, 14, 11, 8, 5 and 2, and
    // cycle 5 the next share.
    if ((int(i) + cycle_) % spread_ == 0 && (folder.settings.monitor || folder.settings.monitortarget)) {
      folder.checkMonitorAlertFiles();
    }
    if (folder.errorType != 0 && hooks_.raiseDueAlerts) hooks_.raiseDueAlerts(folder);
  }
  // Set after the walk: the first cycle still has spread 1 and checks every monitored folder it
  // reaches.
  spread_ = spreadFor(folders.size());
  if (hooks_.clearAlerts) {
    std::vector<FolderNode*> inProgress;
    {
      std::lock_guard guard(foldersMutex_);
      // Swapped out so that the hook runs without the mutex and addFolder() need not wait for it.
      inProgress.swap(alertFolders_);
    }
    if (!inProgress.empty()) hooks_.clearAlerts(inProgress);
    // What the hook left (folders still in error) stays on the list.
    std::lock_guard guard(foldersMutex_);
    for (FolderNode* folder : inProgress) {
      if (std::find(alertFolders_.begin(), alertFolders_.end(), folder) == alertFolders_.end()) {
        alertFolders_.push_back(folder);
      }
    }
  }
  ++cycle_;
}

void CMonitorTargetFolders::go() {
  for (;;) {
    const std::uint64_t begin = platform::tickCount();
    runCycle(folders_ ? folders_() : std::vector<FolderNode*>{});
    const std::uint64_t took = platform::tickCount() - begin;
    // A cycle that took 3,000 ms waits 7,010 ms; one longer than cycleMs still waits 10 ms.
    const std::uint32_t wait = (took > cycleMs ? 0 : std::uint32_t(cycleMs - took)) + 10;
    if (waitEvents({&stopEvent()}, wait) == 0) break;
  }
}
