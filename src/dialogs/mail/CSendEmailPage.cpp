/*
 * Joins the server page with the message and attachment pages over one shared record; the server
 * fields are written on OK, the others by their own pages.
 */
#include "dialogs/mail/CSendEmailPage.h"

#include "dialogs/mail/MailServerFields.h"
#include "model/settings/MailSettings.h"

namespace dialogs {

CSendEmailPage::CSendEmailPage(emailSendStruct& record)
    : CToolTipSheetPage(QStringLiteral("Send Email"), pageIdServer,
                        mailpages::serverControls(QStringLiteral("SMTP settings"), QStringLiteral("SMTP server")),
                        false, QStringLiteral("Server")),
      record_(record), message_(record), attach_(record) {
  // Both pages are members, so they live as long as the sheet.
  addPage(message_);
  addPage(attach_);
}

void CSendEmailPage::onInit() { mailpages::showServer(*this, record_); }

void CSendEmailPage::onOK() { mailpages::takeServer(*this, record_); }

}  // namespace dialogs
