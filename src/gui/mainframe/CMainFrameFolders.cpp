// The folder options sheet of a folder box and what the folder dialogs need
// of the window: its runner and prompts, the model and the engine's checks;
// what they decide and ask is FolderCommands'.
#include "gui/mainframe/CMainFrame.h"

#include "dialogs/folders/CFolderOptionsPage.h"
#include "dialogs/folders/CFolderSettingsDlg.h"
#include "dialogs/folderlist/CFolderCompare.h"
#include "dialogs/folderlist/CRemoteFolderCheckDlg.h"
#include "dialogs/folderlist/CSubfoldersDlg.h"
#include "dialogs/description/CDescriptionPage.h"
#include "dialogs/forms/DialogForm.h"
#include "dialogs/forms/SheetForm.h"
#include "dialogs/presenters/Prompts.h"
#include "engine/upload/FtpSession.h"
#include "gui/flowview/CFlowView.h"
#include "gui/shared/FrameBackend.h"
#include "model/flow/FlowModel.h"
#include "model/flow/VirtualAction.h"
#include "model/settings/RootSettings.h"

namespace gui {

// Gives the folder dialogs their way back into the window: each hook is a closure that opens a
// further dialog, asks folderCommands_ or reads the backend. The model, the prompts and the
// diagram flag are taken once, at filling; the other values set here are read when a hook is
// called. Both chooseFolder and the options sheet fill a struct of their own, so a nested dialog
// never shares hooks with the one that opened it.
void CMainFrame::fillFolderHooks(dialogs::FolderDialogHooks& hooks) {
  hooks.model = backend_.flowModel();
  hooks.prompts = prompts_;
  hooks.runDialog = [this](dialogs::CToolTipDlg& dialog) { return runFrameDialog(dialog); };
  hooks.ftpRoot = [this] { return frameFtpRoot(backend_.rootSettings(), start_.programFolder); };
  hooks.selectFolder = [this](FolderNode* preselected, int mode) { return chooseFolder(preselected, mode); };
  // The root closure is copied in, so the test does not depend on the hooks struct, and the
  // settings are read when the test starts.
  hooks.testFolder = [this, ftpRoot = hooks.ftpRoot](FolderNode& typed) {
    std::vector<std::unique_ptr<FolderNode>> folders;
    // The test owns a copy of the typed settings, so the folder being edited stays out of its
    // hands.
    folders.push_back(typed.copySettings());
    dialogs::CRemoteFolderCheckDlg test(std::move(folders), ftpRoot(), start_.programFolder);
    runFrameDialog(test);
  };
  hooks.editVirtualAction = [this](FolderNode& source, virtualAction& link) {
    // The link is edited with its present destination; false comes back on cancel or without a
    // model.
    return editVirtualAction(source, &link, link.destination);
  };
  hooks.compareFolders = [this](FolderNode& folder) {
    // The model is asked for again at the call, as the one stored at filling may no longer be
    // loaded.
    FlowModel* model = backend_.flowModel();
    if (!model) return;
    dialogs::CFolderCompare compare(*model, *prompts_, folder,
                                    [this](dialogs::CToolTipDlg& nested) { return runFrameDialog(nested); });
    runFrameDialog(compare);
  };
  hooks.subfolders = [this](FolderNode& folder) {
    dialogs::CSubfoldersDlg subfolders(folder);
    runFrameDialog(subfolders);
  };
  hooks.listAffectedFiles = [this](const QString& question, FolderNode& folder) {
    return folderCommands_.mayChange(question, folder);
  };
  hooks.checkDuplicates = [this](FolderNode& folder, const dialogs::RunDeleting& runDeleting) {
    folderCommands_.checkDuplicates(folder, runDeleting);
  };
  hooks.describeFolder = [this](FolderNode& folder) {
    if (std::optional<dialogs::ActionSheetHost> host = nodeDialogHost()) dialogs::describeElement(folder, *host);
  };
  folderMail_.fill(hooks);
  hooks.saveSettings = [this] { saver_.save(); };
  hooks.processingRuns = [this] { return backend_.schedulerRunning(); };
  // A value, not a closure: switching the view later does not reach hooks already filled, unlike
  // processingRuns above.
  hooks.diagramShown = views_.diagramShown();
}

FolderCommands::View CMainFrame::folderCommandsView() {
  return {[this](FolderNode* folder, QString& lastFolder) -> FolderNode* {
            FlowModel* model = backend_.flowModel();
            dialogs::FolderDialogHooks hooks;
            // Points at the caller's string, so what the sheet writes there outlasts it;
            // fillFolderHooks leaves this member alone.
            hooks.lastFolder = &lastFolder;
            fillFolderHooks(hooks);
            dialogs::CFolderOptionsPage sheet(hooks, folder, model->currentFlow, backend_.simpleMode());
            // The folder is taken from the sheet, not from the argument, and null tells the caller
            // that the sheet was not confirmed.
            return dialogs::runSheet(sheet, *dialogRunner_, *prompts_, this) == dialogs::IDOK ? sheet.folder() : nullptr;
          },
          [this](const QString& question, const AffectedFiles& files) { return runFileList(question, files, false); },
          [this](const QString& text) { setStatusText(text); }};
}

}  // namespace gui
