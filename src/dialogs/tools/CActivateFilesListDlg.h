// "Activate Files" (488): the folders and matching files found under a
// source folder, scanned on a thread of its own when the dialog opens, in a
// tree with check boxes (checking a folder checks everything below it).
// "Activate" (greyed until the scan ends) writes an activation file into
// the target folder for every checked file. Closing earlier stops the scan
// and waits for it.
#pragma once

#include "actions/import/ActivationScan.h"
#include "dialogs/presenters/CToolTipDlg.h"
#include "dialogs/workers/DialogWorker.h"

#include <atomic>
#include <functional>
#include <vector>

namespace controls {
class CPngImageList;
}

namespace dialogs {

class CActivateFilesListDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdActivateFilesList = 488;
  static constexpr int fileTree = 1163;
  static constexpr int scanText = 1164;

  // The scan the dialog runs on its thread (the real folder scan; tests
  // stand in one that waits for the stop).
  using Scanner = std::function<std::vector<actions::ActivationScanRow>(
      const actions::ActivationScanRequest&, const std::atomic<bool>& stop,
      const std::function<void(const QString&)>& scanning)>;

  // `report` hears "Wrote activation file for %s" for each file written.
  CActivateFilesListDlg(QString targetFolder, actions::ActivationScanRequest request,
                        std::function<void(const QString&)> report, Scanner scanner = actions::scanActivationFolder);

  // The tree's pictures: the folder at 0, then the file types of the
  // diagram's table (27 to 49) from 1 on; none without them.
  void setTreeImages(const controls::CPngImageList* images) { treeImages_ = images; }
  const controls::CPngImageList* pictures(int controlId) const override {
    return controlId == fileTree ? treeImages_ : nullptr;
  }
  // The tree picture of a row: the folder's, or its file type's.
  static int treeImageOf(const actions::ActivationScanRow& row);

  bool finished() const { return finished_; }
  // Waits for the scan and takes its rows without the GUI thread's event loop (tests).
  void waitForScan() { scan_.wait(); }

  QString okButtonText() const override { return QStringLiteral("Activate"); }
  void onInit() override;
  void onOK() override;
  void updateRules() override { setEnabled(IDOK, finished_); }
  // Checking a folder checks every file below it.
  bool cascadesItemChecks(int treeId) const override { return treeId == fileTree; }

 private:
  void takeRows(std::vector<actions::ActivationScanRow> rows);

  QString targetFolder_;
  actions::ActivationScanRequest request_;
  std::function<void(const QString&)> report_;
  Scanner scanner_;
  std::vector<actions::ActivationScanRow> rows_;
  const controls::CPngImageList* treeImages_ = nullptr;
  bool finished_ = false;
  DialogWorker<std::vector<actions::ActivationScanRow>> scan_;  // last: stopped before the fields it reports into
};

}  // namespace dialogs
