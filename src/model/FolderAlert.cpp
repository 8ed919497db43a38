/*
 * Decides when a folder's alert goes out, builds its text and recipients, and hands it to the
 * installed services by kind. Each setting comes from the alert itself if its own-value option is
 * set, otherwise from the defaults. raise serves both new alerts and clearing notices, told apart
 * by the leading text. lastSent holds back repeats until a clearing notice resets it. Without
 * installed services nothing is sent.
 */
#include "model/FolderAlert.h"

#include "model/FolderNode.h"
#include "model/XmlText.h"
#include "platform/Clock.h"
#include "platform/Format.h"

#include <QTime>
#include <QUrl>

#include <mutex>

namespace {

std::mutex servicesMutex;
std::shared_ptr<FolderAlertServices> installedServices;

// Indexed by alert kind, so the order must match the kind values; the prefix also begins the
// alert's XML attribute names.
const char* const prefixes[] = {"email", "sms", "sound", "url"};

}  // namespace

// Returns a shared pointer, so services in use stay alive even if install replaces them meanwhile.
std::shared_ptr<FolderAlertServices> FolderAlertServices::current() {
  std::lock_guard lock(servicesMutex);
  return installedServices;
}

void FolderAlertServices::install(std::shared_ptr<FolderAlertServices> services) {
  std::lock_guard lock(servicesMutex);
  installedServices = std::move(services);
}

// Has to come before readXML and writeXML, which build their attribute names from prefix.
// alertKind is used as an index unchecked and must be 0 to 3.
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
  if (!text.isEmpty() && testFlag(optionOwnText)) writeAttribute(out, prefix + QStringLiteral("alerttext"), text);
  if (!to.isEmpty() && testFlag(optionOwnRecipients)) {
    out += platform::formatText(" %salertto=\"%s\" ", prefix, to);
  }
  if (delay != -1 && testFlag(optionOwnDelay)) out += platform::formatText(" %salertdelay=\"%i\" ", prefix, delay);
}

void folderAlertStruct::readXML(const XmlAttributes& element) {
  options = unsigned(leadingDecimal(element.attribute(prefix + QStringLiteral("alertoptions")).value_or(QString())));
  text = element.attribute(prefix + QStringLiteral("alerttext")).value_or(QString());
  to = element.attribute(prefix + QStringLiteral("alertto")).value_or(QString());
  // A missing delay leaves the present value, -1 after init, while missing text or recipients
  // become empty.
  if (const auto value = element.attribute(prefix + QStringLiteral("alertdelay"))) delay = int(leadingDecimal(*value));
}

// For a URL only the inserted values are percent-encoded, not the message around them, so the
// address keeps its own separators.
QString folderAlertStruct::replaceVariables(QString message, const FolderNode& folder, bool forUrl) {
  const auto value = [forUrl](const QString& v) {
    return forUrl ? QString::fromLatin1(QUrl::toPercentEncoding(v)) : v;
  };
  message.replace(QStringLiteral("$description"), value(folder.description()));
  message.replace(QStringLiteral("$path"), value(folder.path()));
  message.replace(QStringLiteral("$time"), value(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
  return message;
}

void folderAlertStruct::addRecipients(QStringList& list, const AlertDefaults& defaults) const {
  const QString& all = testFlag(optionOwnRecipients) ? to : kind == alertSms ? defaults.alertsmsto : defaults.alertemailto;
  // Blank entries and repeats are dropped, ignoring case: "a; b;;A" adds a and b.
  for (QString recipient : all.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    recipient = recipient.trimmed();
    if (!recipient.isEmpty() && !list.contains(recipient, Qt::CaseInsensitive)) list.append(recipient);
  }
}

void folderAlertStruct::raise(FolderNode* folder, const QString& leadingText) {
  const std::shared_ptr<FolderAlertServices> services = FolderAlertServices::current();
  if (!services) return;
  const AlertDefaults defaults = services->defaults();
  const int effectiveDelay = testFlag(optionOwnDelay) ? delay : defaults.alertdelay;
  const std::uint64_t now = platform::tickCount();
  // A leading text marks a clearing notice, which skips the enabled, repeat and waiting checks
  // below.
  const bool clearing = !leadingText.isEmpty();
  if (!clearing) {
    if (!testFlag(optionEnabled)) return;
    if (lastSent != 0) {
      // Once sent, only a sound with its own delay repeats, and here the delay counts in seconds:
      // 30 means 30,000 ms since the last one.
      const bool repeats = kind == alertSound && testFlag(optionOwnDelay) && delay >= 1 &&
                           now - lastSent >= std::uint64_t(effectiveDelay) * 1000;
      if (!repeats) return;
    }
    if ((kind == alertEmail || kind == alertSms) && folder) {
      // For mail and SMS the delay is in minutes that the error must have lasted: 5 gives 300,000
      // ms. A negative delay counts as 0, but an error start of 0 still sends nothing.
      const std::uint64_t waitMs = std::uint64_t(std::max(effectiveDelay, 0)) * 60'000;
      if (folder->errorStartTick == 0 || now - folder->errorStartTick < waitMs) return;
    }
  }
  QString message = testFlag(optionOwnText) ? text : kind == alertSms ? defaults.alertsmstext : defaults.alertemailtext;
  if (folder) message = replaceVariables(message, *folder, false);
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
      // Sound and URL alerts use the alert's own text directly, not the message built above.
      services->playSound(text);
      break;
    case alertUrl:
      if (!text.isEmpty()) services->sendUrlAlert(folder ? replaceVariables(text, *folder, true) : text);
      break;
  }
  // Never 0 while sent: 0 means "not sent since the error began".
  lastSent = clearing ? 0 : std::max<std::uint64_t>(now, 1);
}

void folderAlertStruct::clear(FolderNode& folder) {
  if (!testFlag(optionEnabled) || !testFlag(optionReportClearing)) return;
  // The other kinds send their usual message with a leading line. A URL alert instead calls the
  // address held in `to`, unless the services report that another folder clears it.
  if (kind != alertUrl) {
    raise(&folder, QStringLiteral("Alert cleared!\n"));
    return;
  }
  const std::shared_ptr<FolderAlertServices> services = FolderAlertServices::current();
  if (!services || to.isEmpty() || services->otherFolderClearsUrl(folder, to)) return;
  services->sendUrlAlert(replaceVariables(to, folder, true));
}

void folderAlertStruct::queueClear(FolderNode& folder) {
  // An alert that was not raised has nothing to clear.
  if (!testFlag(optionEnabled) || raised == 0) return;
  if (const std::shared_ptr<FolderAlertServices> services = FolderAlertServices::current()) services->queueClear(folder);
}
