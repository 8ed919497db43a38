// The Options sheet's "Edit" page (483): the InDesign worker's settings
// (activation and font folders, memory limits, idle time, language ids, the
// table that relinks Mac folders) and Test, which runs the extraction test
// of a chosen document into a log file under a wait window, and Scan
// Folder, which rebuilds the font library on a worker of the page.
#pragma once

#include "dialogs/options/OptionsHost.h"
#include "dialogs/presenters/CToolTipPage.h"
#include "dialogs/workers/DialogWorker.h"

namespace dialogs {

class COptionEditPage final : public CToolTipPage {
 public:
  static constexpr int pageIdEdit = 483;
  static constexpr int activationFolder = 1309, browseActivation = 1023, fontFolder = 1310, browseFonts = 1024,
                       maxMemory = 1185, maxPagedMemory = 1186, idleMinutes = 1187, test = 1005, languageIds = 1256,
                       macPaths = 1425, newPath = 32840, deletePath = 32842, scanFolder = 1390, scanState = 1391;

  // Closing the page stops a font scan.
  explicit COptionEditPage(const OptionsHost& host);
  void onInit() override;
  bool onKillActive() override;
  void onCommand(int id) override;
  QString getToolTipText(int controlId) const override;

 private:
  void startTest();
  void startScan();
  void showScanState(const QString& text);

  const OptionsHost& host_;
  DialogWorker<QString> scan_;  // last: stopped before the fields it reports into
};

}  // namespace dialogs
