/*
 * Moves sender, recipients, subject and body between a mail-sending record and the controls, in by
 * onInit and back by onKillActive, with no check of the contents.
 */
#include "dialogs/mail/CMailMessagePage.h"

#include "dialogs/mail/MailServerFields.h"
#include "model/settings/MailSettings.h"

namespace dialogs {

CMailMessagePage::CMailMessagePage(emailSendStruct& record)
    : CToolTipPage(pageIdMessage, QStringLiteral("Email"),
                   {{0, ControlKind::group, QStringLiteral("Email")},
                    {toEdit, ControlKind::edit, QStringLiteral("To")},
                    {fromEdit, ControlKind::edit, QStringLiteral("From")},
                    {subjectEdit, ControlKind::edit, QStringLiteral("Subject")},
                    {0, ControlKind::group, QStringLiteral("Text")},
                    {textEdit, ControlKind::multiLine, {}}}),
      record_(record) {}

void CMailMessagePage::onInit() {
  setText(fromEdit, record_.from);
  setText(toEdit, record_.to);
  setText(subjectEdit, record_.subject);
  setText(textEdit, record_.text);
}

bool CMailMessagePage::onKillActive() {
  record_.to = text(toEdit).left(mailpages::textLimit);
  record_.from = text(fromEdit).left(mailpages::textLimit);
  // The subject has a limit of its own, one character below subjectText, instead of the shared
  // textLimit.
  record_.subject = text(subjectEdit).left(emailSendStruct::subjectText - 1);
  // The body is taken whole, unlike the three fields above, which are cut to their limits.
  record_.text = text(textEdit);
  return true;
}

}  // namespace dialogs
