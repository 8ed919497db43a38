// Puts the processing workers into the scheduler: the action worker, the
// hashing worker, the folder-monitoring worker and the waiting-files backup
// go into their WorkerRegistry slots, the file queues learn how to wake them,
// and the scheduler hooks that the files-in-work list serves are filled.
#pragma once

#include "engine/CPolling.h"
#include "engine/processing/CBackupWaitFiles.h"
#include "engine/processing/CCalcHashThread.h"
#include "engine/processing/CMonitorTargetFolders.h"
#include "engine/processing/CPerformAction.h"
#include "engine/processing/FolderCleanup.h"

#include <functional>
#include <memory>

struct EngineServices;
class FlowModel;

struct ProcessingWorkers {
  std::shared_ptr<CPerformAction> performAction;
  std::shared_ptr<CCalcHashThread> calcHash;
  std::shared_ptr<CMonitorTargetFolders> monitorTargetFolders;
  std::shared_ptr<CBackupWaitFiles> backupWaitFiles;
};

struct ProcessingWorkerOptions {
  CMonitorTargetFolders::AlertHooks alerts;
  // Writes the backup of the waiting-files list.
  std::function<void()> backupWaitFiles;
  // The setting "backupwaitfiles" (the backup worker runs only while it is on).
  std::function<bool()> backupWaitFilesOn;
};

// Registers the workers and their wake hooks (and the scheduler's timer) in
// the wake table of the services' model; `unregisterProcessingWorkers` takes
// both away again (`model`: the same services' model).
ProcessingWorkers registerProcessingWorkers(CPolling& polling, std::shared_ptr<EngineServices> services,
                                            ProcessingWorkerOptions options = {});
void unregisterProcessingWorkers(CPolling& polling, FlowModel& model, const ProcessingWorkers& workers);

// The hooks served by the files-in-work list: the timer walk, the bytes in
// work, the uploading files that go back to their queue, the fail-folder
// clean-up (with the processing settings' "failmaxsize" and "failmaxage" of
// each pass). Other hooks are left as they are.
void addFilesInWorkHooks(SchedulerHooks& hooks, const std::shared_ptr<EngineServices>& services);

// The fail-folder clean-up of a pass: every fail folder with the limits of
// `record`, the one record of all fail folders; the list is walked once a
// day when an age limit is set. No file for which `inWork` holds is deleted.
void cleanFailFolders(const QStringList& folders, CleanupRecord& record, const FolderCleanup::InWorkTest& inWork);

