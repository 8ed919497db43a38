// The Options sheet's "Temporary" page (181): the temporary folder, the
// file limits of its sub folders and of the packages folder, the base of
// imported flows, and Clean Up, which runs the clean-up once per opening of
// the sheet in its own dialog ("Clean Up", CTempCleanupDlg).
#pragma once

#include "dialogs/options/OptionsHost.h"
#include "dialogs/options/TempCleanup.h"
#include "dialogs/presenters/CToolTipDlg.h"
#include "dialogs/presenters/CToolTipPage.h"
#include "dialogs/workers/DialogWorker.h"

namespace dialogs {

// Runs the clean-up on its worker when it opens and shows its progress,
// then what it deleted; OK is greyed until it ends. Closing earlier stops
// the clean-up and waits for it.
class CTempCleanupDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdCleanup = 181;
  static constexpr int progressText = 1084, resultText = 1085;

  CTempCleanupDlg(QString tempFolder, TemporaryPathsInUse pathsInUse);

  bool hasCancelButton() const override { return false; }
  void onInit() override;
  void updateRules() override { setEnabled(IDOK, finished_); }
  bool finished() const { return finished_; }
  const TempCleanupResult& result() const { return result_; }
  // Waits for the clean-up and takes its report without the event loop (tests).
  void waitForCleanup() { worker_.wait(); }

 private:
  void showProgress(const QString& text);
  void takeResult(TempCleanupResult result);

  QString tempFolder_;
  TemporaryPathsInUse pathsInUse_;
  bool finished_ = false;
  TempCleanupResult result_;
  DialogWorker<TempCleanupResult> worker_;  // last: stopped before the fields it reports into
};

class COptionTempPage final : public CToolTipPage {
 public:
  static constexpr int pageIdTemp = 181;
  static constexpr int tempFolder = 1084, browseTemp = 1074, maxFiles = 1122, maxPackageFiles = 1123,
                       importFolder = 1085, browseImport = 1023, cleanUp = 1277;
  static constexpr unsigned smallestFileLimit = 200;

  explicit COptionTempPage(const OptionsHost& host);
  void onInit() override;
  bool onKillActive() override;
  void onCommand(int id) override;
  QString getToolTipText(int controlId) const override;

 private:
  const OptionsHost& host_;
  bool cleanedUp_ = false;
};

// Whether a folder is on a local disk (not a network file system).
bool isLocalFolder(const QString& folder);

}  // namespace dialogs
