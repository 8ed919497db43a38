#include "dialogs/mail/SendTestMail.h"

#include "app/CWException.h"
#include "dialogs/messages/CWaitDlg.h"
#include "dialogs/presenters/Prompts.h"
#include "mail/MailEnvironment.h"
#include "mail/MailSender.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/settings/MailSettings.h"
#include "platform/TimeFormat.h"

#include <QDateTime>

namespace dialogs {

namespace {
constexpr std::size_t stampLimit = 100;
}  // namespace

QString sendTestMail(const emailSendStruct& record, const MailEnvironment& environment, const std::stop_token& stop) {
  try {
    const QString text =
        platform::formatLocalTime(QStringLiteral("Vandrel test email sent : %H:%M:%S\n"), QDateTime::currentDateTime(),
                                  stampLimit) +
        record.text;
    emailSendStruct test = record;
    test.attach = false;
    // The test goes whether processing runs or not: a connection of its own
    // whose connected flag stays on, the program's left as it is.
    MailEnvironment connected = environment;
    connected.runState = std::make_shared<RunState>();
    connected.runState->processingRunning = true;
    ActiveFiles noFiles;
    File empty;
    MailSender sender(connected);
    const std::stop_callback abortSend(stop, [&sender] { sender.abort(); });
    sender.sendMail(noFiles, test, text, empty, test.to);
    return {};
  } catch (const CWException& e) {
    return e.message();
  }
}

bool runTestMail(const emailSendStruct& record, const MailEnvironment& environment, DialogRunner& runner,
                 Prompts& prompts, QWidget* parent) {
  if (!record.to.contains(QLatin1Char('@')) || !record.to.contains(QLatin1Char('.'))) {
    prompts.message(QStringLiteral("Please enter a valid email address in to field for this test"));
    return false;
  }
  const std::optional<QString> failure = runWait(
      QStringLiteral("Test email"), QStringLiteral("Sending a test email to %1 through %2").arg(record.to, record.server),
      [&record, &environment](const DialogWork& work) { return sendTestMail(record, environment, work.stopToken()); },
      runner, prompts, parent);
  if (!failure) return false;  // cancelled: nothing more to say
  // A sent mail is said too: the server took it, whatever the inbox shows later.
  prompts.message(failure->isEmpty() ? QStringLiteral("Test email sent to %1 through %2").arg(record.to, record.server)
                                     : *failure);
  return failure->isEmpty();
}

}  // namespace dialogs
