// "Test Remote Folders" (218): runs the remote folder test when it opens
// and shows its lines as they come; OK is greyed until the test ends.
// Closing earlier stops the test (its thread is joined). The folder
// settings dialog and the Options sheet open it on one folder's settings as
// typed (a copy); the Miscellaneous page on every remote folder
// (`RemoteFolderTest::remoteFolders`).
#pragma once

#include "dialogs/CToolTipDlg.h"
#include "dialogs/QueuedDelivery.h"
#include "dialogs/folderlist/RemoteFolderTest.h"

#include <QStringList>

#include <memory>
#include <mutex>

namespace dialogs {

class CRemoteFolderCheckDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdRemoteTest = 218;
  static constexpr int resultList = 1027;

  CRemoteFolderCheckDlg(std::vector<std::unique_ptr<FolderNode>> folders, FtpRootSettings root, QString programFolder);
  ~CRemoteFolderCheckDlg() override;

  bool finished() const { return finished_; }
  const QStringList& lines() const { return control(resultList).items; }

  // Only OK: closing the window is how the operator stops the test early.
  bool hasCancelButton() const override { return false; }
  void onInit() override;
  void updateRules() override { setEnabled(IDOK, finished_); }

 private:
  void takeReports();

  std::mutex reportsLock_;
  QStringList pending_;      // under reportsLock_
  bool pendingEnd_ = false;  // under reportsLock_
  bool finished_ = false;
  QueuedDelivery delivery_;
  RemoteFolderTest test_;
};

}  // namespace dialogs
