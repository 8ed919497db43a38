// "Test Remote Folders" (218): runs the remote folder test when it opens
// and shows its lines as they come; OK is greyed until the test ends.
// Closing earlier stops the test on its worker, which ends at once. The folder
// settings dialog and the Options sheet open it on one folder's settings as
// typed (a copy); the Miscellaneous page on every remote folder
// (`RemoteFolderTest::remoteFolders`).
#pragma once

#include "dialogs/folderlist/RemoteFolderTest.h"
#include "dialogs/presenters/CToolTipDlg.h"
#include "dialogs/workers/DialogWorker.h"

#include <QStringList>

#include <memory>

namespace dialogs {

class CRemoteFolderCheckDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdRemoteTest = 218;
  static constexpr int resultList = 1027;

  CRemoteFolderCheckDlg(std::vector<std::unique_ptr<FolderNode>> folders, FtpRootSettings root, QString programFolder);

  bool finished() const { return finished_; }
  const QStringList& lines() const { return control(resultList).items; }

  // Only OK: closing the window is how the operator stops the test early.
  bool hasCancelButton() const override { return false; }
  void onInit() override;
  void updateRules() override { setEnabled(IDOK, finished_); }

 private:
  void addLine(const QString& line);

  bool finished_ = false;
  RemoteFolderTest test_;
  DialogWorker<bool> worker_;  // last: stopped before the test it runs
};

}  // namespace dialogs
