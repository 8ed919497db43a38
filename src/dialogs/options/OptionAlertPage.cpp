/*
 * Edits the mail account and the SMS account used for alerts. The mail fields are copied by hand
 * to and from alertMail, while the SMS fields go through the smsFields table. The SMS recipients
 * take a detour through a temporary folderAlertStruct, so the functions that work on alert records
 * can format them for display and check them when the page is left. That check comes before
 * anything is stored, so a refused list leaves the settings as they were.
 */
#include "dialogs/options/OptionAlertPage.h"

#include "app/CWException.h"
#include "dialogs/folders/FolderLocation.h"
#include "dialogs/options/OptionFields.h"
#include "dialogs/presenters/Prompts.h"
#include "model/flow/AlertRecipients.h"
#include "model/settings/RootSettings.h"

#include <algorithm>

namespace dialogs {

namespace {

// The numbers are set after init, so they are what the record holds in the end, whatever init puts
// there.
folderAlertStruct smsRecord(const QString& numbers) {
  folderAlertStruct record;
  record.init(alertSms);
  record.to = numbers;
  return record;
}

// The SMS account; its numbers are checked and stored by the page.
const OptionField smsFields[] = {
    {"alertsmsusername", COptionAlertPage::smsUsername, ControlKind::edit, "Username"},
    {"alertsmspassword", COptionAlertPage::smsPassword, ControlKind::password, "Password"},
    {.attribute = "alertsmsto", .control = COptionAlertPage::smsTo, .label = "To", .ownBinding = true},
    {"alertsmstext", COptionAlertPage::smsText, ControlKind::multiLine, "SMS text"},
    {"alertdelay", COptionAlertPage::delay, ControlKind::edit, "Default delay time"},
};

const OptionField& smsField(int control) { return optionField(smsFields, control); }

}  // namespace

COptionAlertPage::COptionAlertPage(const OptionsHost& host)
    : CToolTipPage(pageIdAlert, QStringLiteral("Alert"),
                   {{mailServer, ControlKind::edit, QStringLiteral("SMTP server")},
                    {mailPort, ControlKind::edit, QStringLiteral("Port"), Place::row, Width::number},
                    {mailSsl, ControlKind::check, QStringLiteral("Use SSL")},
                    {mailUsername, ControlKind::edit, QStringLiteral("Username")},
                    {mailPassword, ControlKind::password, QStringLiteral("Password")},
                    {mailFrom, ControlKind::edit, QStringLiteral("From")},
                    {mailSubject, ControlKind::edit, QStringLiteral("Subject")},
                    {mailTo, ControlKind::edit, QStringLiteral("To")},
                    {mailText, ControlKind::multiLine, QStringLiteral("Mail text")},
                    {0, ControlKind::group, QStringLiteral("SMS / Text Message")},
                    smsField(smsUsername).spec(),
                    smsField(smsPassword).spec(),
                    smsField(smsTo).spec(),
                    smsField(smsText).spec(),
                    smsField(delay).spec()}),
      host_(host) {}

void COptionAlertPage::onInit() {
  const RootSettings& s = *host_.settings;
  setText(mailServer, s.alertMail.server);
  setText(mailPort, QString::number(s.alertMail.port));
  setChecked(mailSsl, s.alertMail.SSL);
  setText(mailUsername, s.alertMail.userName);
  setText(mailPassword, s.alertMail.password);
  setText(mailFrom, s.alertMail.from);
  setText(mailSubject, s.alertMail.subject);
  setText(mailTo, s.alertMail.to);
  setText(mailText, s.alertMail.text);
  showSettings(*this, s, smsFields);
  // The recipients are marked ownBinding, so they are filled in here, in the form that
  // alertRecipientsText gives them.
  setText(smsTo, alertRecipientsText(smsRecord(s.alertsmsto)));
}

bool COptionAlertPage::onKillActive() {
  // Starts without numbers; checkSmsNumbers fills in the recipients from the typed text or throws
  // the refusal that is shown below.
  folderAlertStruct numbers = smsRecord({});
  try {
    checkSmsNumbers(numbers, text(smsTo));
  } catch (const CWException& refusal) {
    host_.prompts->message(refusal.message());
    return false;
  }
  RootSettings& s = *host_.settings;
  s.alertsmsto = numbers.to;
  // The short mail fields are cut without a message to one character less than the constant. The
  // subject has its own limit, and the mail text is stored whole.
  constexpr int shortText = emailSendStruct::shortText - 1;
  s.alertMail.server = text(mailServer).left(shortText);
  s.alertMail.userName = text(mailUsername).left(shortText);
  s.alertMail.password = text(mailPassword).left(shortText);
  // Clamped before the cast, which would otherwise wrap: 70000 is stored as 65535 and not as 4464,
  // and a negative number becomes 0.
  s.alertMail.port = std::uint16_t(std::clamp<qint64>(fieldNumber(*this, mailPort), 0, 65535));
  s.alertMail.SSL = checked(mailSsl);
  s.alertMail.from = text(mailFrom).left(shortText);
  s.alertMail.to = text(mailTo).left(shortText);
  s.alertMail.subject = text(mailSubject).left(emailSendStruct::subjectText - 1);
  s.alertMail.text = text(mailText);
  // The recipients are missing here because they were stored above in their checked form, and the
  // delay because it has a condition of its own.
  for (const int id : {smsUsername, smsPassword, smsText}) takeSetting(*this, s, smsField(id));
  // A negative delay is not taken; the field takes digits only.
  if (!text(delay).trimmed().startsWith(u'-')) takeSetting(*this, s, smsField(delay));
  return true;
}

}  // namespace dialogs
