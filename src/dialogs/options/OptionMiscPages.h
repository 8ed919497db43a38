// The Options sheet's "Miscellaneous" page (184; 454 in simple mode: poll
// intervals, upload threads, log size, priority, autostart, GUI lock
// password, locale) and "External IIS" (298, only with -uploadtodll: the
// socket link to the upload component on the customer's web server).
#pragma once

#include "dialogs/options/OptionsHost.h"
#include "dialogs/presenters/CToolTipPage.h"

namespace dialogs {

class COptionMiscPage final : public CToolTipPage {
 public:
  static constexpr int pageIdMisc = 184, pageIdMiscSimple = 454;
  static constexpr int pollInterval = 1075, remotePollInterval = 1137, mailPollInterval = 1138, priority = 1080,
                       autostart = 1079, uploadThreads = 1153, rememberUploads = 1162, logEntries = 1164,
                       threadPerFolder = 1184, alternativeTooltips = 1185, guiLockPassword = 1004, locale = 1005,
                       uploadDumps = 1077, testRemoteFolders = 1074;

  explicit COptionMiscPage(const OptionsHost& host);
  void onInit() override;
  bool onKillActive() override;
  void onCommand(int id) override;
  QString getToolTipText(int controlId) const override;

 private:
  const OptionsHost& host_;
};

class COptionIisPage final : public CToolTipPage {
 public:
  static constexpr int pageIdIis = 298;
  static constexpr int enable = 1227, server = 1212, httpPort = 1213, comPort = 1089, comUrl = 1214, test = 1005;

  explicit COptionIisPage(const OptionsHost& host);
  void onInit() override;
  bool onKillActive() override;
  void onCommand(int id) override;
  QString getToolTipText(int controlId) const override;

 private:
  const OptionsHost& host_;
};

}  // namespace dialogs
