#include "dialogs/folderlist/CRemoteFolderCheckDlg.h"

#include "model/flow/FolderNode.h"

namespace dialogs {

CRemoteFolderCheckDlg::CRemoteFolderCheckDlg(std::vector<std::unique_ptr<FolderNode>> folders, FtpRootSettings root,
                                             QString programFolder)
    : CToolTipDlg(dialogIdRemoteTest, true, QStringLiteral("Test Remote Folders"), {{resultList, ControlKind::list, {}}}),
      delivery_([this] { takeReports(); }),
      test_(std::move(folders), std::move(root), std::move(programFolder),
            {[this](const QString& line) {
               {
                 std::lock_guard lock(reportsLock_);
                 pending_ << line;
               }
               delivery_.post();
             },
             [this] {
               {
                 std::lock_guard lock(reportsLock_);
                 pendingEnd_ = true;
               }
               delivery_.post();
             }}) {}

// The thread goes before the delivery it posts to.
CRemoteFolderCheckDlg::~CRemoteFolderCheckDlg() { test_.stop(); }

void CRemoteFolderCheckDlg::onInit() {
  setEnabled(IDOK, false);
  test_.start();
}

void CRemoteFolderCheckDlg::takeReports() {
  {
    std::lock_guard lock(reportsLock_);
    control(resultList).items << pending_;
    pending_.clear();
    finished_ = pendingEnd_;
  }
  requestPush();
  refreshForm();
}

}  // namespace dialogs
