// The Options sheet's "Alert" page (427): the alert mail account, the default SMS account, its
// recipients and text, and the default delay that folder alerts use. The
// recipients follow the folder alert page's SMS number rules.
#pragma once

#include "dialogs/options/OptionsHost.h"
#include "dialogs/presenters/CToolTipPage.h"

namespace dialogs {

class COptionAlertPage final : public CToolTipPage {
 public:
  static constexpr int pageIdAlert = 427;
  static constexpr int mailServer = 1212, mailPort = 1088, mailSsl = 1078, mailUsername = 1003, mailPassword = 1004,
                       mailFrom = 1189, mailSubject = 1190, mailTo = 1188, mailText = 1310;
  static constexpr int smsUsername = 1005, smsPassword = 1006, smsTo = 1193, smsText = 1195, delay = 1315;

  explicit COptionAlertPage(const OptionsHost& host);
  void onInit() override;
  bool onKillActive() override;

 private:
  const OptionsHost& host_;
};

}  // namespace dialogs
