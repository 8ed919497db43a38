// The "Send Email" sheet over one action's mail settings (the Email page of
// the move/copy action opens it on its copy): its own page 519 "Server",
// then "Email" and "Attach file". The pages work directly on the record: a
// page that was left keeps its values even when the sheet is cancelled.
#pragma once

#include "dialogs/mail/CMailAttachPage.h"
#include "dialogs/mail/CMailMessagePage.h"
#include "dialogs/presenters/CToolTipSheetPage.h"

struct emailSendStruct;

namespace dialogs {

class CSendEmailPage final : public CToolTipSheetPage {
 public:
  static constexpr int pageIdServer = 519;

  explicit CSendEmailPage(emailSendStruct& record);
  void onInit() override;
  void onOK() override;

 private:
  emailSendStruct& record_;
  CMailMessagePage message_;
  CMailAttachPage attach_;
};

}  // namespace dialogs
