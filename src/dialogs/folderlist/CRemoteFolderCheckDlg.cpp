/*
 * Starts the folder test on a worker as the dialog opens, appends each reported line to the list
 * and frees OK through finished_ when the worker is done.
 */
#include "dialogs/folderlist/CRemoteFolderCheckDlg.h"

#include "model/flow/FolderNode.h"

namespace dialogs {

CRemoteFolderCheckDlg::CRemoteFolderCheckDlg(std::vector<std::unique_ptr<FolderNode>> folders, FtpRootSettings root,
                                             QString programFolder)
    : CToolTipDlg(dialogIdRemoteTest, true, QStringLiteral("Test Remote Folders"), {{resultList, ControlKind::list, {}}}),
      test_(std::move(folders), std::move(root), std::move(programFolder)),
      worker_({[this](const QString& line) { addLine(line); },
               [this](bool) {
                 // Set before the refresh, so that updateRules, which enables OK from it, finds it
                 // true. The bool result is ignored: this means ended, not passed.
                 finished_ = true;
                 refreshForm();
               },
               true}) {}

void CRemoteFolderCheckDlg::onInit() {
  setEnabled(IDOK, false);
  worker_.start([this](const DialogWork& work) {
    test_.run(work);
    return true;
  });
}

void CRemoteFolderCheckDlg::addLine(const QString& line) {
  control(resultList).items << line;
  requestPush();
  refreshForm();
}

}  // namespace dialogs
