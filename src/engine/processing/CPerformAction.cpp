#include "engine/processing/CPerformAction.h"

#include "app/PathFailures.h"
#include "engine/EngineServices.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "app/TraceBatch.h"
#include "engine/copy/Delivery.h"
#include "engine/processing/FilesInWork.h"
#include "engine/processing/LogFinishedFile.h"
#include "engine/processing/Retry.h"
#include "model/flow/ActionEnvironment.h"
#include "model/flow/ActionNodeBase.h"
#include "model/files/ActiveFiles.h"
#include "model/files/FileQueues.h"
#include "model/files/ProcessingSettings.h"
#include "model/flow/InPlaceFile.h"
#include "model/flow/NextActiveFile.h"
#include "platform/BackgroundClose.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

CPerformAction::CPerformAction(std::shared_ptr<EngineServices> services)
    : CVandrelThread(QStringLiteral("CPerformAction"), longStopTimeout), services_(std::move(services)) {}

bool CPerformAction::stop(bool wait) {
  debugLog("stop CPerformAction id %lu", threadId());
  return CVandrelThread::stop(wait);
}

void CPerformAction::go() {
  debugLog("setupAction Starting");
  const FileQueueThread marker(FileQueue::performAction);
  workEvent().set();
  // The lines of a round (the wake, the ready files' moves, the next wait)
  // are held with the files' own and go out before the worker sleeps: in a
  // burst a round costs no writes of its own.
  const TraceBatch rounds;
  // The files in work that a move across file systems deleted are closed
  // for the last time off this thread (platform/BackgroundClose.h).
  const platform::BackgroundClose deletedFiles;
  for (;;) {
    debugLog("setupactionthread, wait for event");
    std::optional<TraceStraight> sleeping;
    if (!workEvent().isSet()) sleeping.emplace();
    const int woken = waitStopOrWork(tryAgainSoon_ ? readyAgainDelay : platform::Event::infinite);
    sleeping.reset();
    debugLog("setupactionthread, activation %lu", static_cast<unsigned long>(woken));
    if (woken == 0) break;
    processReadyFiles();
  }
  debugLog("CPerformAction stop signallled %lu", threadId());
}

ActiveFiles& CPerformAction::activeFiles() const { return services_->flowModel.activeFiles(); }

void CPerformAction::processReadyFiles() {
  readyAgain_.clear();
  tryAgainSoon_ = false;
  // The lines of a file's move are written in one go before its rename
  // (with those left from the file before).
  const TraceBatch batch;
  while (services_->flowModel.runState().processingAllowed.load() && !stopRequested()) {
    File* file = nullptr;
    {
      ActiveFilesLock lock = activeFiles().lock();
      file = nextActiveFile(activeFiles(), fileReady, true);
      if (!file) return;
      if (readyAgain_.count(file) != 0) {
        tryAgainSoon_ = true;
        return;
      }
      file->setState(fileProcessing);
    }
    const bool finished = file->abort || processAction(*file);
    clearfile();
    if (finished) {
      removeActiveFile(activeFiles(), file);
      continue;
    }
    ActiveFilesLock lock = activeFiles().lock();
    if (file->state() == fileProcessing) {
      file->setState(fileReady);
      readyAgain_.insert(file);
    }
  }
}

bool CPerformAction::processAction(File& file) {
  // The file is in processing since it was picked (processReadyFiles).
  setfile(&file, file.hotFolder);
  if (!file.fileTemplate()) {
    processFailedFile(file);
    return false;
  }

  const int count = file.actionCount();
  while (services_->flowModel.runState().processingAllowed.load() && file.actionIndex() < count) {
    const int index = file.actionIndex();
    if (const QByteArray& actionsDone = file.failure().actionsDone;
        index >= 0 && index < actionsDone.size() && actionsDone.at(index)) {
      setActionIndex(file, -1);
      continue;
    }
    ActionNodeBase* action = file.getCurrentAction();
    if (!action) break;
    bool done = false;
    // Only a move or copy into a folder holds its lines for one write; other
    // actions may wait on peers or programs.
    std::optional<TraceStraight> straight;
    if (action->kind() != actionMoveCopyFolder) {
      straight.emplace();
      // It may also leave a companion beside the copy in work (a conversion,
      // an outside program).
      file.noCompanionInWork = false;
    }
    try {
      ActionEnvironment environment{*services_};
      checkInPlaceFile(file);
      done = action->doAction(file, environment);
    } catch (const CWException& e) {
      if (file.mayTryOtherAction) file.setFailure(e, e.failNow());
      ActiveFilesLock lock = activeFiles().lock();
      if (e.timedWait()) {
        // A timed wait: the action set the activation with File::setTimer.
        file.waitType = waitTimed;
        file.setState(fileWaiting);
        noteTimedFile(file, file.activationTick());
      } else if (e.failNow()) {
        file.setState(fileReady);
      } else {
        switchToRetry(file);
      }
      return false;
    } catch (const std::exception& e) {
      // Our counterpart of a crashed component inside an action.
      debugLog("CPerformAction::processAction  COMcrash %lu %s error %s %s %s", 0ul, file.tempName, e.what(),
               action->name, QString());
      file.setText(QStringLiteral("A dll has crashed"), false);
      ActiveFilesLock lock = activeFiles().lock();
      switchToRetry(file);
      return false;
    }
    if (!done) return false;
    logFinishedFile(services_->fileLogs, file, false);
    file.waitStart = platform::tickCount();
    file.setActionIndex(file.actionIndex() + 1);
    // The retry count belongs to one action.
    if (file.failure().retryCount != 0) file.editFailure().retryCount = 0;
    if (file.failure().firstFailure != SystemTime{}) file.editFailure().firstFailure = SystemTime{};
  }

  // Stopped between two actions: the file keeps its place and waits.
  if (file.actionIndex() < count && !services_->flowModel.runState().processingAllowed.load()) return false;
  const QByteArray& actionsDone = file.failure().actionsDone;
  if (actionsDone.isEmpty()) return true;
  for (int i = 0; i < count; ++i) {
    if (i < actionsDone.size() && actionsDone.at(i)) continue;
    debugLog("CPerformAction::processAction set retry to %lu for %s%s", static_cast<unsigned long>(i), file.folder,
             file.name);
    setActionIndex(file, i);
    ActiveFilesLock lock = activeFiles().lock();
    switchToRetry(file);
    return false;
  }
  return true;
}

void CPerformAction::processFailedFile(File& file) {
  if (isInTempFolder(services_->flowModel.processingSettings().tempFolder, file.tempName)) {
    if (file.movedToFail || moveToFailFolder(file)) {
      writelog("File %s%s moved to Failfolder, fail file: %s because:%s", file.folder, file.name, file.failFile,
               file.failure().message);
    } else {
      writelog("Could NOT move file %s%s to Failfolder, temporary file %s nor deleted. Original fail reason:%s",
               file.folder, file.name, file.tempName, file.failure().message);
      logFinishedFile(services_->fileLogs, file, false);
      file.logError(false,
                    "Error 62: Error moving temporary file to fail folder, %s , you must remove temporary file %s "
                    "manually",
                    file.failure().message, file.failFile);
    }
  }
  logFinishedFile(services_->fileLogs, file, false);
  ActiveFilesLock lock = activeFiles().lock();
  file.setState(filePackageReady);
}

bool CPerformAction::moveToFailFolder(File& file) {
  if (file.failFile.isEmpty()) {
    writelog("File %s%s has no fail folder", file.folder, file.name);
    return false;
  }
  const QFileInfo failPath(file.failFile);
  const ProcessingSettings settings = services_->flowModel.processingSettings();
  copyengine::DeliveryRequest request;
  request.source = file.tempName;
  request.targetFolder = failPath.path();
  request.name = failPath.fileName();
  request.move = true;
  request.fromTempFolder = true;
  request.uniqueNumber = services_->intake->tempFolder.nextNumber();
  request.modified = file.modified;
  request.knownHash = file.hash;
  request.noads = settings.noads;
  request.noCompanion = file.noCompanionInWork;
  try {
    if (!QDir().mkpath(request.targetFolder)) throwAt(request.targetFolder, "Could not create folder %s", request.targetFolder);
    copyengine::CopyControl control;
    control.keepGoing = [&] { return services_->flowModel.runState().processingRunning.load() && !file.abort; };
    control.progress = [&](std::uint64_t bytes) { file.bytesDone = bytes; };
    const copyengine::DeliveryResult result = copyengine::deliverFile(request, control);
    file.bytesDone = 0;
    file.failFile = result.copy.target;
    file.movedToFail = true;
    return true;
  } catch (const CWException& e) {
    file.bytesDone = 0;
    // The file keeps its failure text; the copy engine logged its own.
    debugLog("moving %s to the fail folder %s failed: %s", file.tempName, request.targetFolder, e.message());
    return false;
  }
}
