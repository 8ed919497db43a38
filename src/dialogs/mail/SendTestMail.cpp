#include "dialogs/mail/SendTestMail.h"

#include "app/CWException.h"
#include "dialogs/Prompts.h"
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

bool sendTestMail(const emailSendStruct& record, const MailEnvironment& environment, Prompts& prompts) {
  try {
    if (!record.to.contains(QLatin1Char('@')) || !record.to.contains(QLatin1Char('.'))) {
      throwW("Please enter a valid email address in to field for this test");
    }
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
    MailSender(connected).sendMail(noFiles, test, text, empty, test.to);
    return true;
  } catch (const CWException& e) {
    prompts.message(e.message());
    return false;
  }
}

}  // namespace dialogs
