/*
 * Gates the changes to a folder: whether its options sheet may open, whether a change may go
 * ahead, and how duplicates among its waiting files are reported. Each method fetches the model or
 * the waiting files from the backend when called and gives up if there are none. Questions go
 * through the prompts or the view's callbacks, and their answers decide the result.
 */
#include "gui/presenters/FolderCommands.h"

#include "dialogs/folders/CFolderOptionsPage.h"
#include "dialogs/presenters/Prompts.h"
#include "gui/shared/FileListAnswer.h"
#include "gui/shared/FrameBackend.h"
#include "model/flow/AffectedFiles.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/quorvane/WaitFiles.h"
#include "platform/IniProfile.h"

namespace gui {

FolderCommands::FolderCommands(FrameBackend& backend, dialogs::Prompts& prompts, platform::IniProfile& profile,
                               View view)
    : backend_(backend), prompts_(prompts), profile_(profile), view_(std::move(view)) {}

FolderNode* FolderCommands::folderOptions(FolderNode* folder) {
  if (!backend_.flowModel()) return nullptr;
  const QString refusal = dialogs::CFolderOptionsPage::refusal(folder, backend_.schedulerRunning());
  if (!refusal.isEmpty()) {
    view_.status(refusal);
    return nullptr;
  }
  const QString section = QStringLiteral("Settings");
  const QString key = QStringLiteral("lastfolder");
  QString lastFolder = profile_.getString(section, key);
  const QString lastBefore = lastFolder;
  FolderNode* chosen = view_.runFolderOptions(folder, lastFolder);
  // Written even when the sheet was cancelled, because the path is compared without looking at
  // `chosen`; an unchanged path causes no write.
  if (lastFolder != lastBefore) profile_.writeString(section, key, lastFolder);
  return chosen;
}

bool FolderCommands::mayChange(const QString& question, FolderNode& folder) {
  FlowModel* model = backend_.flowModel();
  if (!model) return false;
  const AffectedFiles files = listAffectedFiles(*model, folder, model->currentFlow);
  // This comes before any question: while a worker holds files the answer is no, whatever the
  // operator would choose.
  if (files.heldByWorker) {
    prompts_.message(QStringLiteral("Files of \"%1\" are being processed: change it when they are done").arg(folder.name));
    return false;
  }
  if (files.files.empty()) return prompts_.askYesNo(question);
  // The list's answer is only a number; removalMayGoOn turns it into the final yes or no.
  return removalMayGoOn(view_.fileList(question, files), files, folder, *model, backend_);
}

void FolderCommands::checkDuplicates(FolderNode& folder, const dialogs::RunDeleting& runDeleting) {
  waitFilesType* waiting = backend_.waitingFiles();
  if (!waiting) return;
  waiting->checkDuplicates(
      folder, backend_.schedulerRunning(),
      [this](const QString& message, bool offerDelete) {
        if (offerDelete) return prompts_.askYesNo(message);
        prompts_.message(message);
        // A report without an offer to delete has nothing to agree to, so it counts as no.
        return false;
      },
      runDeleting);
}

}  // namespace gui
