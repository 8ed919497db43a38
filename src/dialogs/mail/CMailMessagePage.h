// Page 520 "Email" of the Send Email sheet: recipients, sender, subject and
// the text of the mail, taken back when the page is left.
#pragma once

#include "dialogs/presenters/CToolTipPage.h"

struct emailSendStruct;

namespace dialogs {

class CMailMessagePage final : public CToolTipPage {
 public:
  static constexpr int pageIdMessage = 520;
  static constexpr int toEdit = 1188;
  static constexpr int fromEdit = 1189;
  static constexpr int subjectEdit = 1190;
  static constexpr int textEdit = 1310;

  explicit CMailMessagePage(emailSendStruct& record);
  void onInit() override;
  bool onKillActive() override;

 private:
  emailSendStruct& record_;
};

}  // namespace dialogs
