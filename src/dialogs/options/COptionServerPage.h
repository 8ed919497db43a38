// "Options" (File > Options, only while processing is stopped): the sheet
// whose own page is the Server page (the Quorvane account, 180; 453 in
// simple mode) and which holds every other page of the program's settings.
// Advanced mode: Server, FTP, HTTP Proxy, FTP Proxy, Fail, Temporary,
// Backup, XML, External IIS (only with -uploadtodll), Alert, Edit,
// Miscellaneous; simple mode: Server, FTP, HTTP Proxy, FTP Proxy, Fail,
// Miscellaneous.
//
// Commit model: each page writes its fields into the settings when it is
// left (its onKillActive), so Cancel drops only the edits of the page on
// top; OK leaves the page on top the same way and the window then saves.
// A changed user name or password sends CONNECT when the Server page is
// left and once more on OK.
#pragma once

#include "dialogs/options/OptionsHost.h"
#include "dialogs/presenters/CToolTipSheetPage.h"

#include <memory>
#include <vector>

namespace dialogs {

class COptionServerPage final : public CToolTipSheetPage {
 public:
  static constexpr int pageIdServer = 180, pageIdServerSimple = 453;
  static constexpr int hostname = 1086, port = 1088, username = 1003, password = 1004, folder = 1005,
                       secure = 1121, maxPackageSize = 1162, connectTimeout = 1211, sendTimeout = 1163,
                       receiveTimeout = 1164;
  static constexpr int smallestPackageSize = 30;

  // `startArgument`: in advanced mode, non-zero opens the third page.
  COptionServerPage(OptionsHost host, int startArgument = 0);
  ~COptionServerPage() override;

  void onInit() override;
  bool onKillActive() override;
  void onOK() override;
  QString getToolTipText(int controlId) const override;

  const OptionsHost& host() const { return host_; }

 private:
  OptionsHost host_;
  bool credentialsChanged_ = false;
  // Every page is built with the sheet; the mode's pages are added.
  std::vector<std::unique_ptr<CToolTipPage>> ownPages_;
};

}  // namespace dialogs
