// "Install" (449): the two accounts the program needs of Quorvane, the
// service account (host, port, user name, password, folder) and the FTP
// account (user name, password), stored at OK and checked at once by
// CONNECT (under the wait window, whose Cancel keeps the dialog open); the
// dialog closes only when Quorvane accepted the account.
// "Install basic sample flow" asks the caller to import the sample flows
// after an accepted OK. Cancel asks "Exit from Vandrel?" first. Run from the
// Help menu and from the first-run guide.
#pragma once

#include "dialogs/options/OptionsHost.h"
#include "dialogs/presenters/CToolTipDlg.h"

namespace dialogs {

class CInstallDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdInstall = 449;
  static constexpr int hostname = 1086, port = 1088, username = 1003, password = 1004, folder = 1005, ftpUsername = 1337, ftpPassword = 1006,
                       installSamples = 1338;

  explicit CInstallDlg(OptionsHost host);

  void onInit() override;
  void onOK() override;
  bool closesOnOk() const override { return connectEnded_; }
  bool onCancel() override;

  // After IDOK: the operator asked for the sample flows.
  bool samplesWanted() const { return checked(installSamples); }

 private:
  OptionsHost host_;
  // False after OK while the operator cancelled the CONNECT's wait.
  bool connectEnded_ = true;
};

}  // namespace dialogs
