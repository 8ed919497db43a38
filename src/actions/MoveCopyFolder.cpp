#include "actions/MoveCopyFolder.h"

#include "actions/quorvane/QuorvaneStatus.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "app/TraceBatch.h"
#include "engine/MoveCopy.h"
#include "engine/download/DownloadList.h"
#include "engine/pdftext/PdfTextJobs.h"
#include "engine/processing/FilesInWork.h"
#include "model/flow/ActionNodeBase.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/files/FileQueues.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/TemplateNode.h"
#include "model/settings/MailSettings.h"
#include "platform/Paths.h"

#include <optional>

namespace actions {

namespace {

// A like file is still on the download list of the action's FTP hot folder.
// Takes the folder's locks: called before the active-files lock.
bool likeFileToDownload(const emailSendStruct& email, const File& file) {
  if (!email.collect || !file.timerActivated || !file.fileTemplate()) return false;
  auto* folder = dynamic_cast<FolderNode*>(file.fileTemplate()->parent);
  return folder && downloadListHolds(*folder, file, [&](const File& coming) {
           return file.isSameUpload(coming, email.collectMode, true);
         });
}

// How long the file still waits for like files, in milliseconds (0: no longer).
// A file back from its timer has been collecting, as has a like file on its
// timer; a like file still to download makes it wait the whole time again.
// Under the active-files lock.
std::uint64_t collectWait(const ActiveFiles& active, const emailSendStruct& email, const File& file,
                          bool likeFileDownloading) {
  const std::uint64_t full = std::uint64_t(std::max(email.collectWait, 0)) * 1000;
  if (!file.timerActivated) return full;
  std::uint64_t wait = 0;
  const auto& records = active.records();
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    const File& other = **it;
    if (other.actionIndex() > file.actionIndex() || !file.isSameUpload(other, email.collectMode, true)) continue;
    const bool collecting = other.timerActivated || (other.state() == fileWaiting && other.waitType == waitTimed);
    wait = collecting && other.actionIndex() == file.actionIndex() ? std::uint64_t(other.secondsToActivation()) * 1000
                                                                   : full;
  }
  return likeFileDownloading ? full : wait;
}

}  // namespace

bool passMailFirst(ActiveFiles& active, const emailSendStruct& email, File& file) {
  if (!email.enable || file.extras().emailSent) return true;
  std::uint64_t activation = File::noActivation;
  const bool likeFileDownloading = likeFileToDownload(email, file);
  {
    ActiveFilesLock lock = active.lock();
    const std::uint64_t wait = email.collect ? collectWait(active, email, file, likeFileDownloading) : 0;
    if (wait == 0) {
      file.setState(fileSendMailQueue);
      wakeFileQueue(file, FileQueue::sendEmail);
      return false;
    }
    file.setState(fileWaiting);
    file.setTimer(wait, true, waitTimed);
    activation = file.activationTick();
  }
  noteTimedFile(file, activation);
  return false;
}

bool moveCopyFolderAction(ActionNodeBase& action, const MoveCopyFolderSettings& settings, File& file) {
  debugLog("processAction AMC file: %s%s action nr : %i (tempfile %s) %x", file.folder, file.name, file.actionIndex(),
           file.tempName, traceAddress(&file));
  // Only a plain move or copy is a short local step whose trace lines wait
  // for the rename; mail, status waits, Quorvane and PDF changes may wait on
  // a peer or write files, so their lines go out at once.
  std::optional<TraceStraight> straight;
  if (settings.email || action.enableStatusWait || settings.requestMetaData || settings.uploadMetaData ||
      settings.rename || !file.extras().postData.isEmpty() || !file.extras().replacements.empty()) {
    straight.emplace();
  }
  // The document that hands a status on to other files (StatusForwarding.h).
  if (!file.extras().postData.isEmpty() && !settings.postPending(file)) return false;
  if (settings.email && !passMailFirst(action.ownModel().activeFiles(), *settings.email, file)) return false;
  if (!passStatusWaits(action, settings.statusWaitId, file)) return false;
  if (settings.requestMetaData) settings.requestMetaData(file);
  QString name = file.name;
  FolderNode* target = nullptr;
  if (settings.rename && !settings.rename(name, file, &target)) return false;
  if (settings.uploadMetaData && !settings.uploadMetaData(file)) return false;
  if (!file.extras().replacements.empty()) {
    const FolderNode* destination = action.folderLinks().destination;
    if (destination && (destination->isFtp() || destination->settings.remote)) {
      throwFail("Target folder cannot be ftp when a pdf is edited");
    }
    if (!destination) throwFail("Move/copy action has no destination folder");
    if (!platform::isPlainFileName(name)) throwFail("%s is not a plain file name", name);
    // The changes stay with the file until its changed copy is written: a
    // retry after a failure tries them again instead of delivering the
    // unchanged PDF.
    QList<QByteArray> changes;
    for (const QString& change : file.extras().replacements) changes << change.toUtf8();
    const QString warnings =
        pdftext::changeText(settings.pdfFonts, file.tempName, platform::joinPath(destination->path(), name), changes);
    file.editExtras().replacements.clear();
    if (!warnings.isEmpty()) debugLog("PDF text change of %s%s: %s", file.folder, file.name, warnings.trimmed());
    return true;
  }
  return doMC(action, file, name, target);
}

}  // namespace actions
