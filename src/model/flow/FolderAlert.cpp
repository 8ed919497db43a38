/*
 * Decides whether a folder's alert goes out, composes its message and passes it to the channel of
 * the record's kind. raise and clear look up the services through the folder's model; raise then
 * hands over to raiseAlertWith, which tests, composes and sends under the one alert lock. lastSent
 * carries the state between calls: zero lets the next alert through, a tick value holds it back
 * unless it is a repeating sound. Mail, SMS and sound report the end of an error by raising again
 * with a leading text, while a URL record calls the second address kept in `to`.
 */
#include "model/flow/FolderAlert.h"

#include "model/flow/AlertRecipients.h"

#include "app/Logs.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "platform/Clock.h"

#include <QTime>

#include <mutex>

namespace {

// Indexed by FolderAlertKind, so the order here must follow that enum.
const char* const prefixes[] = {"email", "sms", "sound", "url"};

}  // namespace

// Null for a null folder or one without a model, which the callers take as nothing to send. The
// shared pointer keeps the services alive until the caller is done with them.
std::shared_ptr<FolderAlertServices> FolderAlertServices::of(const FolderNode* folder) {
  return folder && folder->listModel ? folder->listModel->alertServices() : nullptr;
}

void folderAlertStruct::init(int alertKind) {
  kind = alertKind;
  prefix = QLatin1String(prefixes[alertKind]);
  text.clear();
  to.clear();
  options = 0;
  raised = 0;
  lastSent = 0;
  // If the own-delay option is on and this stays -1, mail and SMS go without a wait and a sound
  // does not repeat, as repeating needs at least 1.
  delay = -1;
}

std::recursive_mutex& folderAlertStruct::lock() {
  static std::recursive_mutex alertsLock;
  return alertsLock;
}

// The variables are replaced one after another, so a $path or $time inside the description is
// filled in as well.
QString folderAlertStruct::replaceVariables(QString message, const FolderNode& folder) {
  message.replace(QStringLiteral("$description"), folder.description());
  message.replace(QStringLiteral("$path"), folder.path());
  message.replace(QStringLiteral("$time"), QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
  return message;
}

// The list "a; B ;A" adds "a" and "B": blanks are trimmed, and the second spelling of a name
// already listed is dropped.
void folderAlertStruct::addRecipients(QStringList& list, const AlertDefaults& defaults) const {
  const QString& all = testFlag(optionOwnRecipients) ? to : kind == alertSms ? defaults.alertsmsto : defaults.alertemailto;
  for (QString recipient : all.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    recipient = recipient.trimmed();
    if (!recipient.isEmpty() && !list.contains(recipient, Qt::CaseInsensitive)) list.append(recipient);
  }
}

void folderAlertStruct::raise(FolderNode* folder, const QString& leadingText) {
  if (const std::shared_ptr<FolderAlertServices> services = FolderAlertServices::of(folder)) {
    raiseAlertWith(*this, *services, folder, leadingText);
  }
}

void raiseAlertWith(folderAlertStruct& record, FolderAlertServices& services, FolderNode* folder,
                    const QString& leadingText) {
  // Held from the tests until lastSent is written, so two threads raising the same record cannot
  // both find it unsent.
  std::lock_guard guard(folderAlertStruct::lock());
  const AlertDefaults defaults = services.defaults();
  const int effectiveDelay = record.testFlag(folderAlertStruct::optionOwnDelay) ? record.delay : defaults.alertdelay;
  const std::uint64_t now = platform::tickCount();
  const bool clearing = !leadingText.isEmpty();
  if (!clearing) {
    if (!record.testFlag(folderAlertStruct::optionEnabled)) return;
    if (record.lastSent != 0) {
      // A sound with its own delay of 5, last played at tick 10000, plays again from tick 15000
      // on.
      const bool repeats = record.kind == alertSound && record.testFlag(folderAlertStruct::optionOwnDelay) &&
                           record.delay >= 1 && now - record.lastSent >= std::uint64_t(effectiveDelay) * 1000;
      if (!repeats) return;
    }
    if ((record.kind == alertEmail || record.kind == alertSms) && folder) {
      // Minutes become milliseconds: a delay of 10 waits 600,000 ms from the start of the error,
      // and a negative one counts as 0.
      const std::uint64_t waitMs = std::uint64_t(std::max(effectiveDelay, 0)) * 60'000;
      if (folder->errorStartTick == 0 || now - folder->errorStartTick < waitMs) return;
    }
  }
  QString message = record.testFlag(folderAlertStruct::optionOwnText) ? record.text
                    : record.kind == alertSms ? defaults.alertsmstext : defaults.alertemailtext;
  // Without a text of the operator's the mail or SMS still says what happened.
  if (message.trimmed().isEmpty() && (record.kind == alertEmail || record.kind == alertSms) && folder) {
    message = QStringLiteral("Vandrel: the folder $description ($path) is in error since $time: ") + folder->errorText();
  }
  // Done before the leading text is put in front, so that text is sent as it was given.
  if (folder) message = folderAlertStruct::replaceVariables(message, *folder);
  if (folder && !clearing) writelog("Folder alert %s raised for %s: %s", record.prefix, folder->path(), folder->errorText());
  record.raised = 1;
  QStringList recipients;
  record.addRecipients(recipients, defaults);
  message = leadingText + message;
  switch (record.kind) {
    case alertEmail:
      if (!recipients.isEmpty()) services.sendAlertMail(recipients, message);
      break;
    case alertSms:
      for (const QString& recipient : recipients) services.queueSms(recipient, message);
      break;
    case alertSound:
      services.playSound(record.text);
      break;
    case alertUrl:
      // The address is called as the operator entered it.
      if (!record.text.isEmpty()) services.callUrl(record.text);
      break;
  }
  // Never 0 while sent: 0 means "not sent since the error began".
  record.lastSent = clearing ? 0 : std::max<std::uint64_t>(now, 1);
}

void folderAlertStruct::clear(FolderNode& folder) {
  if (!testFlag(optionEnabled) || !testFlag(optionReportClearing)) return;
  if (kind != alertUrl) {
    raise(&folder, QStringLiteral("Alert cleared!\n"));
    return;
  }
  const std::shared_ptr<FolderAlertServices> services = FolderAlertServices::of(&folder);
  // While another folder in error clears with the same address, the call is left out.
  if (!services || to.isEmpty() || services->otherFolderClearsUrl(folder, to)) return;
  writelog("Folder alert %s cleared for %s", prefix, folder.path());
  services->callUrl(to);
}

void folderAlertStruct::queueClear(FolderNode& folder) {
  {
    // The lock covers just the test and is released before the services are called.
    std::lock_guard guard(lock());
    if (!testFlag(optionEnabled) || raised == 0) return;
  }
  if (const std::shared_ptr<FolderAlertServices> services = FolderAlertServices::of(&folder)) services->queueClear(folder);
}
