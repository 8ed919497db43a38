#include "engine/MoveCopy.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "app/TraceBatch.h"
#include "engine/copy/CopyErrors.h"
#include "engine/copy/Delivery.h"
#include "engine/copy/HashStream.h"
#include "engine/copy/TargetNames.h"
#include "engine/intake/Intake.h"
#include "engine/processing/FilesInWork.h"
#include "engine/processing/FolderCleanup.h"
#include "engine/upload/CVandrelStreamFile.h"
#include "model/flow/ActionNodeBase.h"
#include "model/files/ActiveFiles.h"
#include "model/files/FileListLock.h"
#include "model/files/FileQueues.h"
#include "model/flow/FilenameTemplate.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/MirrorWrite.h"
#include "model/scan/FoundFile.h"
#include "model/scan/SubFolder.h"
#include "model/flow/TemplateNode.h"

#include <QFile>

#include <sys/xattr.h>

namespace {

// The folder error that belongs to a copy engine error number.
void raiseFolderError(FolderNode& target, const File& file, const CWException& e) {
  FlowNode* concerning = file.getCurrentAction();
  switch (e.code()) {
    case copyengine::copyDiscFull: target.setFolderError(QStringLiteral("Disc is out of space"), 2, concerning); break;
    case copyengine::copyTargetNotOpened:
    case copyengine::copyInterrupted:
      target.setFolderError(QStringLiteral("Error while copying a file (%1)").arg(file.name), 4, concerning);
      break;
    case copyengine::copySourceNotDeleted:
      if (file.hotFolder) {
        file.hotFolder->setFolderError(QStringLiteral("Could not delete file from folder (%1)").arg(file.name), 3,
                                       concerning);
      }
      break;
    default: break;
  }
}

// A file moved by rename keeps its attributes, so the hash record written on
// the copy in work before the move arrives with it: the file never shows in
// its target without it. Every delivered file whose md5 is known carries it
// (not under -noads); a copy writes its own.
void writeHashStream(const QString& path, const File& file) {
  if (file.hash.size() != 32) return;
  const auto bytes = copyengine::encodeHashStream({file.hash.toUpper(), file.crc32, file.modified});
  if (!bytes) return;
  if (::setxattr(QFile::encodeName(path).constData(), copyengine::hashStreamAttribute, bytes->constData(),
                 std::size_t(bytes->size()), 0) != 0) {
    debugLog("Could not add alternate data stream %s", QStringLiteral("VandrelHash"));
  }
}

// A target folder with no templates of its own (nothing empties it) is kept
// to its own clean-up limits before a file goes in; files in work stay.
void cleanUpTarget(const FolderNode& target, const ActiveFiles* files) {
  if (target.settings.maxsize == 0 && target.settings.maxage == 0) return;
  for (const FlowNode* child : target.children()) {
    if (dynamic_cast<const templateType*>(child)) return;
  }
  CleanupRecord record;
  record.limits = {CleanupLimits::megabytes(target.settings.maxsize), std::uint32_t(std::max(target.settings.maxage, 0)),
                   target.settings.cleanuprecursive};
  FolderCleanup cleanup(record, false, false);
  if (files) cleanup.setInWorkTest([files](const QString& path) { return isPathInWork(*files, path); });
  cleanup.cleanUpFolder(target.path());
}

// The name the file is delivered or uploaded under, kept only when it is not
// the file's own (an upload takes the file's name when none is kept): a move
// under the file's name makes no extras for it.
void keepUploadName(File& file, const QString& name) {
  if (name != file.name) {
    file.editExtras().uploadName = name;
  } else if (!file.extras().uploadName.isEmpty()) {
    file.editExtras().uploadName.clear();
  }
}

}  // namespace

bool moveCopyToFolder(File& file, FolderNode& target, const QString& name, const ActionNodeBase& action, bool move) {
  // Hand-over: a watched target folder takes the file straight from its
  // temporary copy; the road starts again there without a copy.
  if (target.isSourceFolder() && move && target.settings.mirror == mirrorOff && !target.settings.deactivated &&
      !target.isFlowStopped()) {
    const QString targetPath = copyengine::targetPathIn(target.path(), name);
    const int index = target.matchingTemplate(name);
    if (index >= 0) {
      FoundFile described(targetPath, file.size, file.modified);
      described.templateIndex = std::uint32_t(index);
      const QString tempName = file.tempName;
      if (File* handed = intake::handOverFile(described, target, tempName)) {
        handed->hash = file.hash;
        handed->crc32 = file.crc32;
        // The temporary copy now belongs to the new record.
        file.tempName.clear();
        return true;
      }
    }
  }

  if (target.settings.remote || target.isFtp()) {
    auto lock = lockListOf(file);
    file.editExtras().uploadStatus.clear();
    file.editExtras().uploadTarget = &target;
    file.uploadKind = target.isFtp() ? 1 : 2;
    file.setState(fileUploadQueue);
    // The upload worker traces on from here.
    writeHeldTrace();
    wakeFileQueue(file, uploadQueue(file.uploadKind));
    return false;
  }

  debugLog("starting copy/move %x", traceAddress(&file));
  copyengine::DeliveryRequest request;
  request.source = file.tempName;
  request.targetFolder = target.path();
  request.name = name;
  request.move = move;
  request.fromTempFolder = true;
  const ProcessingSettings processing = action.ownModel().processingSettings();
  const ActiveFiles* files = file.list();
  request.rule = {action.overwriteMode(), action.overwriteVersion()};
  request.backupCleanUp = {CleanupLimits{processing.backupMaxSize, processing.backupMaxAge},
                           [files](const QString& path) { return files && isPathInWork(*files, path); }};
  request.modified = file.modified;
  request.knownHash = file.hash;
  request.writeThrough = target.settings.writethrough;
  request.noads = processing.noads;
  request.macCompanion = target.settings.macinfoconvert == 1;
  request.noCompanion = file.noCompanionInWork;
  copyengine::CopyControl control;
  const RunState& run = action.ownModel().runState();
  control.keepGoing = [&file, &run] { return run.processingAllowed.load() && !file.abort; };
  control.progress = [&file](std::uint64_t done) { file.bytesDone = done; };
  if (move && !request.noads) writeHashStream(request.source, file);
  cleanUpTarget(target, files);
  // The target's own scan must not take the delivered file as a new one.
  MirrorWrite registration(target, file, name);
  try {
    const copyengine::DeliveryResult done = copyengine::deliverFile(request, control);
    registration.finished(done.name, copyengine::targetPathIn(target.path(), done.name));
    file.bytesDone = 0;
    if (!done.copy.md5.isEmpty() && file.hash.isEmpty()) {
      file.hash = done.copy.md5;
      file.crc32 = done.copy.crc32;
      // The same file in the same folder may already be in work under this name.
      if (const ActiveFiles* list = file.list()) dropDuplicateFile(*list, file);
    }
    keepUploadName(file, done.name);
    if (move) file.tempName.clear();  // the copy left the temporary folder
  } catch (const CWException& e) {
    file.bytesDone = 0;
    if (!e.failNow()) {
      file.setFailure(e, false);
      raiseFolderError(target, file, e);
    }
    throw;
  }
  if (target.errorType != 0) target.clearFolderError();
  return true;
}

bool doMC(ActionNodeBase& action, File& file, const QString& name, FolderNode* target) {
  debugLog("doMC %s file: %s%s action nr : %i %x", "movecopy", file.folder, file.name, file.actionIndex(),
           traceAddress(&file));
  if (!target) target = action.folderLinks().destination;
  if (!target || target->path().isEmpty()) throwFail("The action has no destination folder");
  keepUploadName(file, name);
  const bool wait = action.waitsForStatusBeforeMove() && !file.activated;
  const bool move = file.hasActionsLeft();
  if (move && wait && file.hash.isEmpty()) {
    // The md5 must be known before the file waits for its status.
    auto lock = lockListOf(file);
    file.hashFinishedType = fileReady;
    file.setState(fileCalculatingHash);
    wakeFileQueue(file, FileQueue::calcHash);
    return false;
  }
  if (!moveCopyToFolder(file, *target, name, action, move)) return false;
  if (!target->settings.remote && !target->isFtp() && target->settings.monitortarget) {
    target->replaceMonitorFile(file.folder, file.name);
  }
  if (wait) {
    auto lock = lockListOf(file);
    file.setState(filePackageReady);
    return false;
  }
  return true;
}
