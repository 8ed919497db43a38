#include "model/flow/FolderAlert.h"

#include "app/Logs.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/xml/XmlText.h"
#include "platform/Clock.h"
#include "platform/Format.h"

#include <QTime>

#include <mutex>

namespace {

const char* const prefixes[] = {"email", "sms", "sound", "url"};

}  // namespace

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
  delay = -1;
}

void folderAlertStruct::writeXML(QString& out) const {
  out += platform::formatText(" %salertoptions=\"%lu\" ", prefix, static_cast<unsigned long>(options));
  // The sound file and the URL are the record's text whatever bit 2 says:
  // they are kept even without it, or a save would lose them.
  const bool textIsSetting = kind == alertSound || kind == alertUrl;
  if (!text.isEmpty() && (testFlag(optionOwnText) || textIsSetting)) {
    writeAttribute(out, prefix + QStringLiteral("alerttext"), text);
  }
  if (!to.isEmpty() && testFlag(optionOwnRecipients)) writeAttribute(out, prefix + QStringLiteral("alertto"), to);
  if (delay != -1 && testFlag(optionOwnDelay)) out += platform::formatText(" %salertdelay=\"%i\" ", prefix, delay);
}

void folderAlertStruct::readXML(const XmlAttributes& element) {
  options = unsigned(leadingDecimal(element.attribute(prefix + QStringLiteral("alertoptions")).value_or(QString())));
  text = element.attribute(prefix + QStringLiteral("alerttext")).value_or(QString());
  to = element.attribute(prefix + QStringLiteral("alertto")).value_or(QString());
  if (const auto value = element.attribute(prefix + QStringLiteral("alertdelay"))) delay = int(leadingDecimal(*value));
}

std::recursive_mutex& folderAlertStruct::lock() {
  static std::recursive_mutex alertsLock;
  return alertsLock;
}

QString folderAlertStruct::replaceVariables(QString message, const FolderNode& folder) {
  message.replace(QStringLiteral("$description"), folder.description());
  message.replace(QStringLiteral("$path"), folder.path());
  message.replace(QStringLiteral("$time"), QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
  return message;
}

void folderAlertStruct::addRecipients(QStringList& list, const AlertDefaults& defaults) const {
  const QString& all = testFlag(optionOwnRecipients) ? to : kind == alertSms ? defaults.alertsmsto : defaults.alertemailto;
  for (QString recipient : all.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    recipient = recipient.trimmed();
    if (!recipient.isEmpty() && !list.contains(recipient, Qt::CaseInsensitive)) list.append(recipient);
  }
}

void folderAlertStruct::raise(FolderNode* folder, const QString& leadingText) {
  const std::shared_ptr<FolderAlertServices> services = FolderAlertServices::of(folder);
  if (!services) return;
  std::lock_guard guard(lock());
  const AlertDefaults defaults = services->defaults();
  const int effectiveDelay = testFlag(optionOwnDelay) ? delay : defaults.alertdelay;
  const std::uint64_t now = platform::tickCount();
  const bool clearing = !leadingText.isEmpty();
  if (!clearing) {
    if (!testFlag(optionEnabled)) return;
    if (lastSent != 0) {
      const bool repeats = kind == alertSound && testFlag(optionOwnDelay) && delay >= 1 &&
                           now - lastSent >= std::uint64_t(effectiveDelay) * 1000;
      if (!repeats) return;
    }
    if ((kind == alertEmail || kind == alertSms) && folder) {
      const std::uint64_t waitMs = std::uint64_t(std::max(effectiveDelay, 0)) * 60'000;
      if (folder->errorStartTick == 0 || now - folder->errorStartTick < waitMs) return;
    }
  }
  QString message = testFlag(optionOwnText) ? text : kind == alertSms ? defaults.alertsmstext : defaults.alertemailtext;
  // Without a text of the operator's the mail or SMS still says what happened.
  if (message.trimmed().isEmpty() && (kind == alertEmail || kind == alertSms) && folder) {
    message = QStringLiteral("Vandrel: the folder $description ($path) is in error since $time: ") + folder->errorText();
  }
  if (folder) message = replaceVariables(message, *folder);
  if (folder && !clearing) writelog("Folder alert %s raised for %s: %s", prefix, folder->path(), folder->errorText());
  raised = 1;
  QStringList recipients;
  addRecipients(recipients, defaults);
  message = leadingText + message;
  switch (kind) {
    case alertEmail:
      if (!recipients.isEmpty()) services->sendAlertMail(recipients, message);
      break;
    case alertSms:
      for (const QString& recipient : recipients) services->queueSms(recipient, message);
      break;
    case alertSound:
      services->playSound(text);
      break;
    case alertUrl:
      // The address is called as the operator entered it.
      if (!text.isEmpty()) services->callUrl(text);
      break;
  }
  // Never 0 while sent: 0 means "not sent since the error began".
  lastSent = clearing ? 0 : std::max<std::uint64_t>(now, 1);
}

void folderAlertStruct::clear(FolderNode& folder) {
  if (!testFlag(optionEnabled) || !testFlag(optionReportClearing)) return;
  if (kind != alertUrl) {
    raise(&folder, QStringLiteral("Alert cleared!\n"));
    return;
  }
  const std::shared_ptr<FolderAlertServices> services = FolderAlertServices::of(&folder);
  if (!services || to.isEmpty() || services->otherFolderClearsUrl(folder, to)) return;
  writelog("Folder alert %s cleared for %s", prefix, folder.path());
  services->callUrl(to);
}

void folderAlertStruct::queueClear(FolderNode& folder) {
  {
    std::lock_guard guard(lock());
    if (!testFlag(optionEnabled) || raised == 0) return;
  }
  if (const std::shared_ptr<FolderAlertServices> services = FolderAlertServices::of(&folder)) services->queueClear(folder);
}
