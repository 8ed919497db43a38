// What the folder options' Alert and Fetch Mail pages need of the window:
// its runner for their dialogs and sheets, and the folder list as their
// folder picker; what they reach of the engine is FolderMailServices'.
#include "gui/mainframe/CMainFrame.h"

#include "dialogs/forms/SheetForm.h"

namespace gui {

FolderMailServices::View CMainFrame::folderMailView() {
  return {[this](dialogs::CToolTipDlg& dialog) { return runFrameDialog(dialog); },
          [this](dialogs::CToolTipSheetPage& sheet) { dialogs::runSheet(sheet, *dialogRunner_, *prompts_, this); },
          [this](FolderNode* current) { return chooseFolder(current); }};
}

}  // namespace gui
