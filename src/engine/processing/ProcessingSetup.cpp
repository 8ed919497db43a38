#include "engine/processing/ProcessingSetup.h"

#include "engine/EngineServices.h"
#include "engine/processing/FilesInWork.h"
#include "engine/processing/FolderCleanup.h"
#include "model/ActiveFiles.h"
#include "model/FileQueues.h"

#include <mutex>

namespace {

std::mutex& schedulerMutex() {
  static std::mutex mutex;
  return mutex;
}

// The scheduler whose timer walk brings timed files back.
std::weak_ptr<CPolling>& timerScheduler() {
  static std::weak_ptr<CPolling> scheduler;
  return scheduler;
}

template <class Worker>
std::function<void()> waker(const std::shared_ptr<Worker>& worker) {
  return [weak = std::weak_ptr<Worker>(worker)] {
    if (auto alive = weak.lock()) alive->wake();
  };
}

}  // namespace

ProcessingWorkers registerProcessingWorkers(CPolling& polling, std::shared_ptr<EngineServices> services,
                                            ProcessingWorkerOptions options) {
  ProcessingWorkers workers;
  workers.monitorTargetFolders = std::make_shared<CMonitorTargetFolders>(
      services->flowModel.sharedRunState(), std::move(options.alerts),
      [services] { return services->flowModel.folderList(); });
  workers.calcHash = std::make_shared<CCalcHashThread>(services);
  workers.performAction = std::make_shared<CPerformAction>(std::move(services));
  workers.backupWaitFiles = std::make_shared<CBackupWaitFiles>(std::move(options.backupWaitFiles));

  WorkerRegistry& registry = polling.workers();
  registry.add(WorkerSlot::performAction, workers.performAction);
  registry.add(WorkerSlot::calcHash, workers.calcHash);
  registry.add(WorkerSlot::monitorTargetFolders, workers.monitorTargetFolders);
  registry.add(WorkerSlot::backupWaitFiles, workers.backupWaitFiles,
               options.backupWaitFilesOn ? std::move(options.backupWaitFilesOn)
                                         : WorkerRegistry::Condition([] { return false; }));
  setFileQueueWake(FileQueue::performAction, waker(workers.performAction));
  setFileQueueWake(FileQueue::calcHash, waker(workers.calcHash));
  {
    std::lock_guard guard(schedulerMutex());
    timerScheduler() = std::static_pointer_cast<CPolling>(polling.shared_from_this());
  }
  return workers;
}

void unregisterProcessingWorkers(CPolling& polling, const ProcessingWorkers& workers) {
  setFileQueueWake(FileQueue::performAction, {});
  setFileQueueWake(FileQueue::calcHash, {});
  {
    std::lock_guard guard(schedulerMutex());
    if (timerScheduler().lock().get() == &polling) timerScheduler().reset();
  }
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
      file->setState(fileUploadQueue);
      wakeFileQueue(uploadQueue(file->uploadKind));
    }
  };
  hooks.cleanFailFolders = [services] { cleanFailFolders(services->flowModel.processingSettings().failFolders); };
  // No clean-up deletes a file in work.
  FolderCleanup::setDefaultInWorkTest([weak = std::weak_ptr<EngineServices>(services)](const QString& path) {
    const std::shared_ptr<EngineServices> alive = weak.lock();
    return alive && isPathInWork(alive->flowModel.activeFiles(), path);
  });
}

void cleanFailFolders(const QStringList& folders) {
  bool first = true;
  for (const QString& folder : folders) {
    // The first folder carries the once-a-day rule for the whole list.
    FolderCleanup cleanup(failFolderCleanup(), first, false);
    first = false;
    if (!cleanup.cleanUpFolder(folder)) break;
  }
}

void noteTimedFile(std::uint64_t activationTick) {
  std::shared_ptr<CPolling> scheduler;
  {
    std::lock_guard guard(schedulerMutex());
    scheduler = timerScheduler().lock();
  }
  if (scheduler && activationTick != File::noActivation) scheduler->lowerNextActivateTick(activationTick);
}
