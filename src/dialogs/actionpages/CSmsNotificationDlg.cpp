/*
 * Edits the SMS fields of a notification record and can send the typed message as a test. The
 * fields reach the record in onOK; a test works on a temporary record and leaves the edited one
 * unchanged. Both go through readFields, so an empty message stops either.
 */
#include "dialogs/actionpages/CSmsNotificationDlg.h"

#include "actions/Notification.h"
#include "app/CWException.h"
#include "dialogs/actionpages/ActionSheetHost.h"
#include "dialogs/messages/CWaitDlg.h"
#include "dialogs/presenters/Prompts.h"
#include "model/settings/RootSettings.h"

namespace dialogs {

CSmsNotificationDlg::CSmsNotificationDlg(actions::notificationStruct& record, ActionSheetHost& host)
    : CToolTipDlg(dialogIdSms, true, QStringLiteral("SMS notification"),
                  {{enableCheck, ControlKind::check, QStringLiteral("Enable")},
                   {toEdit, ControlKind::edit, QStringLiteral("To")},
                   {messageEdit, ControlKind::multiLine, QStringLiteral("Message")},
                   {testButton, ControlKind::button, QStringLiteral("Test")}}),
      record_(record), host_(host) {}

void CSmsNotificationDlg::onInit() {
  setText(messageEdit, record_.smsText);
  setChecked(enableCheck, record_.smsEnabled);
  setText(toEdit, record_.smsTo);
  // No test can be started from a dialog opened while processing is on.
  setEnabled(testButton, !host_.processingOn);
}

std::pair<QString, QString> CSmsNotificationDlg::readFields() const {
  const QString message = text(messageEdit);
  if (message.isEmpty()) throwW("Message is empty");
  return {message, text(toEdit)};
}

void CSmsNotificationDlg::onCommand(int id) {
  if (id != testButton) return;
  if (host_.settings.alertsmsusername.isEmpty() || host_.settings.alertsmspassword.isEmpty()) {
    host_.prompts.message(QStringLiteral("SMS username and password must be filled out under options->alert"));
    return;
  }
  try {
    const auto [message, to] = readFields();
    // A host without a sender makes the test do nothing, but the message has been checked by then.
    if (!host_.sendSms) return;
    actions::notificationStruct test;
    test.smsTo = to;
    const std::optional<QString> failure = runWait(
        QStringLiteral("Test SMS"), QStringLiteral("Sending the SMS to %1").arg(to),
        [this, recipients = test.recipients(), smsText = message](const DialogWork& work) {
          try {
            host_.sendSms(recipients, smsText, work.stopToken());
            return QString();
          } catch (const CWException& error) {
            return error.message();
          }
        },
        host_.runner, host_.prompts, host_.parent);
    if (failure && !failure->isEmpty()) host_.prompts.message(*failure);
  } catch (const CWException& error) {
    host_.prompts.message(error.message());
  }
}

void CSmsNotificationDlg::onOK() {
  // Read before the first assignment, so an empty message throws with the record unchanged. This
  // applies even when Enable is off.
  const auto [message, to] = readFields();
  record_.smsText = message;
  record_.smsTo = to;
  record_.smsEnabled = checked(enableCheck);
}

}  // namespace dialogs
