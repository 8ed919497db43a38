// "Download upgrade" (497): checks the maker's software account for a newer
// version as it opens, on the download's own thread, and downloads and
// verifies it (UpgradeDownload). Its status lines and the download's
// percentage follow the thread. A verified upgrade is shown in its folder
// and announced in the status bar; nothing is unpacked and the program
// keeps running. Closing earlier stops the download; the main window stays open.
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"
#include "dialogs/workers/QueuedDelivery.h"
#include "engine/support/UpgradeDownload.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

namespace dialogs {

class Prompts;

class CDownloadUpgradeDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdDownloadUpgrade = 497;
  static constexpr int statusList = 1027;
  static constexpr int progressText = 1172;

  // `report` is the main window's status bar.
  CDownloadUpgradeDlg(UpgradeDownload::Setup setup, Prompts& prompts, std::function<void(const QString&)> report);
  ~CDownloadUpgradeDlg() override;

  bool finished() const { return finished_; }
  // Waits for the download and takes its reports without the GUI thread's event loop (tests).
  void waitForDownload();

  bool hasCancelButton() const override { return false; }
  QString okButtonText() const override { return QStringLiteral("Close"); }
  void onInit() override;

 private:
  void takeReports();

  Prompts& prompts_;
  std::function<void(const QString&)> report_;
  std::mutex reportsLock_;
  QStringList pending_;        // under reportsLock_
  int pendingPercent_ = -1;    // under reportsLock_
  bool pendingEnd_ = false;    // under reportsLock_
  QString pendingFile_;        // under reportsLock_
  bool finished_ = false;
  QueuedDelivery delivery_;
  UpgradeDownload download_;  // goes before the delivery it posts to
};

}  // namespace dialogs
