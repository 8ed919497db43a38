#include "dialogs/options/OptionAlertPage.h"

#include "app/CWException.h"
#include "dialogs/Prompts.h"
#include "dialogs/folders/FolderLocation.h"
#include "model/flow/AlertRecipients.h"
#include "model/settings/RootSettings.h"

#include <algorithm>
#include <limits>

namespace dialogs {

namespace {

folderAlertStruct smsRecord(const QString& numbers) {
  folderAlertStruct record;
  record.init(alertSms);
  record.to = numbers;
  return record;
}

}  // namespace

COptionAlertPage::COptionAlertPage(const OptionsHost& host)
    : CToolTipPage(pageIdAlert, QStringLiteral("Alert"),
                   {{0, ControlKind::group, QStringLiteral("SMS / Text Message")},
                    {smsUsername, ControlKind::edit, QStringLiteral("Username")},
                    {smsPassword, ControlKind::password, QStringLiteral("Password")},
                    {smsTo, ControlKind::edit, QStringLiteral("To")},
                    {smsText, ControlKind::multiLine, {}},
                    {delay, ControlKind::edit, QStringLiteral("Default delay time")}}),
      host_(host) {}

void COptionAlertPage::onInit() {
  const RootSettings& s = *host_.settings;
  setText(smsUsername, s.alertsmsusername);
  setText(smsPassword, s.alertsmspassword);
  setText(smsTo, alertRecipientsText(smsRecord(s.alertsmsto)));
  setText(smsText, s.alertsmstext);
  setText(delay, QString::number(s.alertdelay));
}

bool COptionAlertPage::onKillActive() {
  folderAlertStruct numbers = smsRecord({});
  try {
    checkSmsNumbers(numbers, text(smsTo));
  } catch (const CWException& refusal) {
    host_.prompts->message(refusal.message());
    return false;
  }
  RootSettings& s = *host_.settings;
  s.alertsmsto = numbers.to;
  s.alertsmsusername = text(smsUsername);
  s.alertsmspassword = text(smsPassword);
  s.alertsmstext = text(smsText);
  // A negative delay is not taken; the field takes digits only.
  const QString typedDelay = text(delay).trimmed();
  if (!typedDelay.startsWith(u'-')) {
    s.alertdelay = int(std::clamp<qint64>(fieldNumber(*this, delay), 0, std::numeric_limits<int>::max()));
  }
  return true;
}

}  // namespace dialogs
