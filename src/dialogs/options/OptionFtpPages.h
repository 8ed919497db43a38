// The pages of the Options sheet that say how the program reaches its
// servers: the Quorvane FTP account (182; 452 in simple mode), the HTTP
// proxy of every request to Quorvane (551) and the proxy of every FTP
// connection (498), whose Test downloads a file through the proxy as typed
// on a thread of the page. Each writes the settings when it is left.
#pragma once

#include "dialogs/options/OptionsHost.h"
#include "dialogs/presenters/CToolTipPage.h"
#include "dialogs/workers/DialogWorker.h"


namespace dialogs {

class COptionFtpPage final : public CToolTipPage {
 public:
  static constexpr int pageIdFtp = 182, pageIdFtpSimple = 452;
  static constexpr int busyTime = 1154, passive = 1091, test = 1074, connectTimeout = 1211, sendTimeout = 1163,
                       receiveTimeout = 1164, rollback = 1212;

  explicit COptionFtpPage(const OptionsHost& host);
  void onInit() override;
  bool onKillActive() override;
  void onCommand(int id) override;
  QString getToolTipText(int controlId) const override;

 private:
  const OptionsHost& host_;
};

class COptionHttpProxyPage final : public CToolTipPage {
 public:
  static constexpr int pageIdHttpProxy = 551;
  static constexpr int enable = 1227, authentication = 1077, hostname = 1086, port = 1088, username = 1003,
                       password = 1004;

  explicit COptionHttpProxyPage(const OptionsHost& host);
  void onInit() override;
  bool onKillActive() override;

 private:
  const OptionsHost& host_;
};

class COptionFtpProxyPage final : public CToolTipPage {
 public:
  static constexpr int pageIdFtpProxy = 498;
  static constexpr int type = 1190, authentication = 1077, hostname = 1086, port = 1088, username = 1003,
                       password = 1004, test = 1005, testState = 1006;

  // Closing the page waits for a test that still runs (the FTP time-outs
  // bound it).
  explicit COptionFtpProxyPage(const OptionsHost& host);
  void onInit() override;
  bool onKillActive() override;
  void onCommand(int id) override;
  // Checking or clearing "Requires Authentication" lists its types anew.
  void updateRules() override;

 private:
  void fillTypes();
  void readInto(RootSettings& settings);
  void startTest();
  void showTestState(const QString& text);
  void takeTestResult(const QString& text);
  const OptionsHost& host_;
  bool listWithLogin_ = false;
  DialogWorker<QString> test_;  // last: stopped before the fields it reports into
};

}  // namespace dialogs
