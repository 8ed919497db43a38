/*
 * Shows one mail-fetch record on a server page and three further pages that share it by reference,
 * so edits from all of them meet in the caller's record.
 */
#include "dialogs/mail/CGetEmailPage.h"

#include "dialogs/mail/MailServerFields.h"
#include "model/settings/MailSettings.h"

namespace dialogs {

CGetEmailPage::CGetEmailPage(emailReceiveStruct& record, FlowModel& model, ChooseMailFolder chooseFolder)
    : CToolTipSheetPage(QStringLiteral("Get Email"), pageIdServer,
                        mailpages::serverControls(QStringLiteral("POP3 settings"), QStringLiteral("POP3 server")),
                        false, QStringLiteral("Server")),
      record_(record), naming_(record), metaData_(record), folders_(record, model, std::move(chooseFolder)) {
  addPage(naming_);
  addPage(metaData_);
  addPage(folders_);
}

void CGetEmailPage::onInit() { mailpages::showServer(*this, record_); }

// The server fields reach the record here, at OK, and not before.
void CGetEmailPage::onOK() { mailpages::takeServer(*this, record_); }

}  // namespace dialogs
