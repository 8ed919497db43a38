#include "actions/MoveCopyFolder.h"

#include "actions/QuorvaneStatus.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "engine/MoveCopy.h"
#include "model/ActionNodeBase.h"
#include "model/File.h"
#include "model/FolderNode.h"

namespace actions {

bool moveCopyFolderAction(ActionNodeBase& action, const MoveCopyFolderSettings& settings, File& file) {
  debugLog("processAction AMC file: %s%s action nr : %i (tempfile %s) %x", file.folder, file.name, file.actionIndex(),
           file.tempName, traceAddress(&file));
  // The document that hands a status on to other files (StatusForwarding.h).
  if (!file.postData.isEmpty() && !settings.postPending(file)) return false;
  if (settings.enableEmail && !file.emailSent) {
    throwFW("Mailing the file before it is moved is not available yet");
  }
  if (!passStatusWaits(action, settings.statusWaitId, file)) return false;
  if (settings.requestMetaData) settings.requestMetaData(file);
  QString name = file.name;
  FolderNode* target = nullptr;
  if (settings.rename && !settings.rename(name, file, &target)) return false;
  if (settings.uploadMetaData && !settings.uploadMetaData(file)) return false;
  if (!file.replacements.empty()) {
    const FolderNode* destination = action.folderLinks().destination;
    if (destination && (destination->isFtp() || destination->settings.remote)) {
      throwFW("Target folder cannot be ftp when a pdf is edited");
    }
    throwFW("Changing the text of a PDF is not available yet");
  }
  return doMC(action, file, name, target);
}

}  // namespace actions
