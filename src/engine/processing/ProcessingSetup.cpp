/*
 * Creates the processing workers, registers them with the scheduler and connects the file queues
 * to them; unregistering undoes this in the order wakes, then workers. The scheduler hooks work on
 * the active files through services they capture, taking the list's lock for each access. The
 * fail-folder hook keeps one clean-up record across its passes, so the time of the last pass
 * survives between calls.
 */
#include "engine/processing/ProcessingSetup.h"

#include "engine/EngineServices.h"
#include "engine/processing/FilesInWork.h"
#include "engine/processing/FolderCleanup.h"
#include "model/files/ActiveFiles.h"
#include "model/files/FileQueues.h"


// `polling` must already be owned by a shared_ptr, because the timer callback is built from
// shared_from_this.
ProcessingWorkers registerProcessingWorkers(CPolling& polling, std::shared_ptr<EngineServices> services,
                                            ProcessingWorkerOptions options) {
  ProcessingWorkers workers;
  workers.monitorTargetFolders = std::make_shared<CMonitorTargetFolders>(
      services->flowModel.sharedRunState(), std::move(options.alerts),
      [services] { return services->flowModel.folderList(); });
  workers.calcHash = std::make_shared<CCalcHashThread>(services);
  // Taken before the next line moves `services` away; from there on the parameter is empty and the
  // model is reached through this reference.
  FlowModel& model = services->flowModel;
  workers.performAction = std::make_shared<CPerformAction>(std::move(services));
  workers.backupWaitFiles = std::make_shared<CBackupWaitFiles>(std::move(options.backupWaitFiles));

  WorkerRegistry& registry = polling.workers();
  registry.add(WorkerSlot::performAction, workers.performAction);
  registry.add(WorkerSlot::calcHash, workers.calcHash);
  registry.add(WorkerSlot::monitorTargetFolders, workers.monitorTargetFolders);
  // Without a condition from the options, the worker is registered with one that is always false.
  registry.add(WorkerSlot::backupWaitFiles, workers.backupWaitFiles,
               options.backupWaitFilesOn ? std::move(options.backupWaitFilesOn)
                                         : WorkerRegistry::Condition([] { return false; }));
  FileQueueWakes& wakes = model.fileQueueWakes();
  wakes.set(FileQueue::performAction, wakeWhileAlive(workers.performAction));
  wakes.set(FileQueue::calcHash, wakeWhileAlive(workers.calcHash));
  // The scheduler's timer walk brings timed files back.
  wakes.setTimer([weak = std::weak_ptr<CPolling>(std::static_pointer_cast<CPolling>(polling.shared_from_this()))](
                     std::uint64_t activationTick) {
    // The weak pointer keeps the model's wakes from owning the scheduler; once it is gone, a timer
    // call does nothing.
    if (const auto scheduler = weak.lock()) scheduler->lowerNextActivateTick(activationTick);
  });
  return workers;
}

void unregisterProcessingWorkers(CPolling& polling, FlowModel& model, const ProcessingWorkers& workers) {
  // The wakes go first, so that the queues no longer call a worker that is being removed.
  FileQueueWakes& wakes = model.fileQueueWakes();
  wakes.set(FileQueue::performAction, {});
  wakes.set(FileQueue::calcHash, {});
  wakes.setTimer({});
  for (const std::shared_ptr<CVandrelThread>& worker :
       std::initializer_list<std::shared_ptr<CVandrelThread>>{workers.performAction, workers.calcHash,
                                                                workers.monitorTargetFolders, workers.backupWaitFiles}) {
    if (worker) polling.workers().remove(*worker);
  }
}

void addFilesInWorkHooks(SchedulerHooks& hooks, const std::shared_ptr<EngineServices>& services) {
  // The hooks keep the services: a scheduler abandoned at its stop time-out
  // never finds them gone.
  hooks.activateTimedFiles = [services](std::uint64_t nowTick) {
    ActiveFiles& files = services->flowModel.activeFiles();
    // One lock spans both calls, so the next tick is read from the list as the activation left it.
    const ActiveFilesLock lock = files.lock();
    files.activateDueFiles(nowTick);
    const std::uint64_t next = files.nextActivationTick();
    return next == File::noActivation ? CPolling::noTimedFiles : next;
  };
  hooks.recountBytesInWork = [services] {
    services->intake->tempFolder.bytesInWork = bytesOfFilesInWork(services->flowModel.activeFiles());
  };
  hooks.returnUploadingFiles = [services] {
    ActiveFiles& files = services->flowModel.activeFiles();
    const ActiveFilesLock lock = files.lock();
    for (File* file : files.filesInState(fileUploading)) {
      // The state changes before the wake, so a woken worker can find the file queued.
      file->setState(fileUploadQueue);
      wakeFileQueue(services->flowModel, uploadQueue(file->uploadKind));
    }
  };
  // Created once, outside the hook: a new record for each call would start with lastRun 0 and
  // defeat the once-a-day rule.
  auto failFolderRecord = std::make_shared<CleanupRecord>();
  hooks.cleanFailFolders = [services, failFolderRecord] {
    // The limits of each pass are the ones the settings hold now.
    const ProcessingSettings settings = services->flowModel.processingSettings();
    // Recursion keeps its default of false, so sub folders of the fail folders are neither entered
    // nor removed.
    failFolderRecord->limits = CleanupLimits{settings.failMaxSize, settings.failMaxAge};
    // No clean-up deletes a file in work of this engine.
    cleanFailFolders(settings.failFolders, *failFolderRecord,
                     [&files = services->flowModel.activeFiles()](const QString& path) {
                       return isPathInWork(files, path);
                     });
  };
}

void cleanFailFolders(const QStringList& folders, CleanupRecord& record, const FolderCleanup::InWorkTest& inWork) {
  bool first = true;
  for (const QString& folder : folders) {
    // The first folder carries the once-a-day rule for the whole list.
    FolderCleanup cleanup(record, first, false);
    cleanup.setInWorkTest(inWork);
    first = false;
    // A false from the first folder ends the whole list. With an age limit and a last pass 6 hours
    // ago, 0.25 days is below 1 and nothing is cleaned. After 30 hours (1.25 days) the first
    // folder runs and sets lastRun to now; the later folders would then measure about 0 days,
    // which is why they go without the rule. With a size limit alone, the rule does not apply.
    if (!cleanup.cleanUpFolder(folder)) break;
  }
}
