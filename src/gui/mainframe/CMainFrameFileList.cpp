// The file list dialog on the files in work a removal would leave without
// their element, for the diagram, the trees and the Flow menu.
#include "gui/mainframe/CMainFrame.h"

#include "dialogs/folderlist/CFileListDlg.h"
#include "model/flow/AffectedFiles.h"

namespace gui {

int CMainFrame::runFileList(const QString& question, const AffectedFiles& files, bool keepPossible) {
  dialogs::CFileListDlg dialog(files, question, keepPossible);
  if (runFrameDialog(dialog) != dialogs::IDOK) return dialogs::CFileListDlg::cancelDelete;
  return dialog.answer();
}

}  // namespace gui
