// The "Get Email" sheet over one folder's mail-fetch settings (the Fetch
// Mail page opens it on its working copy): its own page 491 "Server", then
// "Naming", "Meta Data" and "Folders". The pages work directly on the
// record: a page that was left keeps its values even when the sheet is
// cancelled.
#pragma once

#include "dialogs/mail/CMailFoldersPage.h"
#include "dialogs/mail/CMailMetaDataPage.h"
#include "dialogs/mail/CMailNamingPage.h"
#include "dialogs/presenters/CToolTipSheetPage.h"

namespace dialogs {

class CGetEmailPage final : public CToolTipSheetPage {
 public:
  static constexpr int pageIdServer = 491;

  CGetEmailPage(emailReceiveStruct& record, FlowModel& model, ChooseMailFolder chooseFolder);
  void onInit() override;
  void onOK() override;

 private:
  emailReceiveStruct& record_;
  CMailNamingPage naming_;
  CMailMetaDataPage metaData_;
  CMailFoldersPage folders_;
};

}  // namespace dialogs
