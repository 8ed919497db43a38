// The folder list (picking a folder, managing the list) and the
// virtual-action dialog, opened from the node commands.
#include "gui/mainframe/CMainFrame.h"

#include "dialogs/folderlist/CSelectFolderDlg.h"
#include "dialogs/folderlist/CVirtualActionDlg.h"
#include "dialogs/folders/CFolderSettingsDlg.h"
#include "dialogs/folders/FolderDialogHooks.h"
#include "gui/shared/FrameBackend.h"

namespace gui {

// Runs the folder list and the virtual-action dialog on the loaded model, passing closures so that
// dialogs opened from them also go through runFrameDialog. A null folder or false means cancelled
// or no model loaded, and callers can't tell which. The folder settings dialog gets fresh hooks,
// which can lead back to chooseFolder, so these dialogs can nest.
FolderNode* CMainFrame::chooseFolder(FolderNode* current, int mode, bool keepFolders) {
  FlowModel* model = backend_.flowModel();
  if (!model) return nullptr;
  const auto run = [this](dialogs::CToolTipDlg& dialog) { return runFrameDialog(dialog); };
  // New, Edit and Copy of the list: the folder settings dialog.
  const auto editFolder = [this](FolderNode* folder, bool copy) -> FolderNode* {
    dialogs::FolderDialogHooks hooks;
    fillFolderHooks(hooks);
    dialogs::CFolderSettingsDlg settings(hooks, folder, copy, backend_.simpleMode());
    // The pointer outlives the local dialog, so the folder it names must not be destroyed with the
    // dialog.
    return runFrameDialog(settings) == dialogs::IDOK ? &settings.folder() : nullptr;
  };
  dialogs::CSelectFolderDlg dialog(*model, *prompts_, current, mode, backend_.schedulerRunning(),
                                   {run, editFolder, [this] { refreshFlowView(); }, keepFolders});
  if (runFrameDialog(dialog) != dialogs::IDOK) return nullptr;
  return dialog.currentFolder();
}

bool CMainFrame::editVirtualAction(FolderNode& source, virtualAction* edited, FolderNode* destination) {
  FlowModel* model = backend_.flowModel();
  if (!model) return false;
  dialogs::CVirtualActionDlg dialog(*model, *prompts_, source, edited, destination,
                                    [this](dialogs::CToolTipDlg& nested) { return runFrameDialog(nested); });
  // True only after OK; the dialog gets the pointers as passed, and nothing is copied here.
  return runFrameDialog(dialog) == dialogs::IDOK;
}

}  // namespace gui
