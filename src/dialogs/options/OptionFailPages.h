// The Options sheet's pages of retries and failures (183; 451 in simple
// mode), item codes (385) and backups of waiting files (419). Each writes
// the settings when it is left.
#pragma once

#include "dialogs/options/OptionsHost.h"
#include "dialogs/presenters/CToolTipPage.h"

namespace dialogs {

// The controls are the same in both modes; simple mode hides the clean-up, disc and flow display
// ones.
class COptionFailPage final : public CToolTipPage {
 public:
  static constexpr int pageIdFail = 183, pageIdFailSimple = 451;
  static constexpr int minRetries = 1092, retryTime = 1093, failTime = 1094, defaultFailFolder = 1205,
                       browse = 1031, failMaxSize = 1095, failMaxAge = 1096, backupMaxSize = 1099,
                       backupMaxAge = 1100, discAccessTime = 1164, failInGui = 1248, listFailFolders = 1404;

  // The page keeps a reference to the host, so the host must outlive it. The same holds for the
  // two pages below.
  explicit COptionFailPage(const OptionsHost& host);
  void onInit() override;
  bool onKillActive() override;
  void onCommand(int id) override;
  QString getToolTipText(int controlId) const override;

 private:
  const OptionsHost& host_;
};

// Its two values have different homes: the days to keep in the flow model, the unique flag in the
// root settings.
class COptionXmlPage final : public CToolTipPage {
 public:
  static constexpr int pageIdXml = 385;
  static constexpr int daysToKeep = 1163, itemCodeUnique = 1260;

  explicit COptionXmlPage(const OptionsHost& host);
  void onInit() override;
  bool onKillActive() override;
  QString getToolTipText(int controlId) const override;

 private:
  const OptionsHost& host_;
};

// Leaving this page can fail, when backup is on without a folder, and can open windows.
class COptionBackupPage final : public CToolTipPage {
 public:
  static constexpr int pageIdBackup = 419;
  // Ids are unique within a page only: browse has the same number on the fail page.
  static constexpr int enable = 1227, folder = 1309, browse = 1031, copyWaitFiles = 1308, check = 1074;

  explicit COptionBackupPage(const OptionsHost& host);
  void onInit() override;
  bool onKillActive() override;
  void onCommand(int id) override;

 private:
  // Does nothing unless the host offers both checkBackup and runDialog.
  void runCheck();
  const OptionsHost& host_;
};

}  // namespace dialogs
