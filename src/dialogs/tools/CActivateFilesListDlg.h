// "Activate Files" (488): the folders and matching files found under a
// source folder, scanned on a thread of its own when the dialog opens, in a
// tree with check boxes (checking a folder checks everything below it).
// "Activate" (greyed until the scan ends) writes an activation file into
// the target folder for every checked file. Closing earlier stops the scan
// (its thread is joined).
#pragma once

#include "actions/import/ActivationScan.h"
#include "dialogs/CToolTipDlg.h"
#include "dialogs/QueuedDelivery.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace dialogs {

class CActivateFilesListDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdActivateFilesList = 488;
  static constexpr int fileTree = 1163;
  static constexpr int scanText = 1164;

  // `report` hears "Wrote activation file for %s" for each file written.
  CActivateFilesListDlg(QString targetFolder, actions::ActivationScanRequest request,
                        std::function<void(const QString&)> report);
  ~CActivateFilesListDlg() override;

  bool finished() const { return finished_; }
  // Waits for the scan and takes its rows without the GUI thread's event loop (tests).
  void waitForScan();

  QString okButtonText() const override { return QStringLiteral("Activate"); }
  void onInit() override;
  void onOK() override;
  void updateRules() override { setEnabled(IDOK, finished_); }
  // Checking a folder checks every file below it.
  bool cascadesItemChecks(int treeId) const override { return treeId == fileTree; }

 private:
  void takeReports();
  void stopScan();

  QString targetFolder_;
  actions::ActivationScanRequest request_;
  std::function<void(const QString&)> report_;
  std::vector<actions::ActivationScanRow> rows_;
  bool finished_ = false;

  std::mutex reportsLock_;
  QString pendingFolder_;                            // under reportsLock_
  std::vector<actions::ActivationScanRow> pending_;  // under reportsLock_
  bool pendingEnd_ = false;                          // under reportsLock_
  std::atomic<bool> stop_ = false;
  QueuedDelivery delivery_;
  std::thread scan_;
};

}  // namespace dialogs
