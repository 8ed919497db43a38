/*
 * Passes folder alerts on to the outbox, the SMS gateway, the sound player and the URL queue, and
 * sends the clearing when errors end. A folder to be cleared goes through queueClear to the
 * attached monitor, whose hook brings the listed folders back to clearAlerts. The sender's own
 * mutex guards the defaults, the monitor link and the sound player, and it is released before any
 * of them is used. Folder states are read under the model's folder lock or the lock of the alerts.
 */
#include "engine/FolderAlertSender.h"

#include "app/Logs.h"
#include "engine/quorvane/SmsGateway.h"
#include "model/flow/FlowModel.h"
#include "model/settings/RootSettings.h"

#include <utility>

void QueuedAlertMails::queueAlertMail(AlertMail mail) {
  maillog("Alert mail queued to %s : %s", mail.recipients.join(QLatin1Char(';')), mail.text);
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    mails_.push_back(std::move(mail));
    // The hook is copied under the lock and called after it is released, so it may call take() at
    // once; mutex_ is not recursive and would block it.
    wake = wake_;
  }
  if (wake) wake();
}

void QueuedAlertMails::setWake(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
}

std::vector<AlertMail> QueuedAlertMails::take() {
  std::lock_guard lock(mutex_);
  // The exchange leaves an empty list behind, so each queued mail is handed out once.
  return std::exchange(mails_, {});
}

AlertDefaults alertDefaultsFrom(const RootSettings& settings) {
  AlertDefaults defaults;
  defaults.alertdelay = settings.alertdelay;
  defaults.alertsmsto = settings.alertsmsto;
  defaults.alertsmstext = settings.alertsmstext;
  defaults.alertemailto = settings.alertMail.to;
  defaults.alertemailtext = settings.alertMail.text;
  return defaults;
}

FolderAlertSender::FolderAlertSender(FlowModel& model, AlertDefaults defaults, AlertMailOutbox& outbox,
                                     SmsGateway* sms, int urlTimeoutSeconds)
    : model_(model), defaults_(std::move(defaults)), outbox_(outbox), sms_(sms), urls_(urlTimeoutSeconds) {}

void FolderAlertSender::attachMonitor(std::shared_ptr<CMonitorTargetFolders> monitor) {
  std::lock_guard lock(mutex_);
  // Kept as a weak pointer: the sender does not keep the monitor alive, and monitor() gives null
  // once it is gone.
  monitor_ = monitor;
}

std::shared_ptr<CMonitorTargetFolders> FolderAlertSender::monitor() const {
  std::lock_guard lock(mutex_);
  return monitor_.lock();
}

CMonitorTargetFolders::AlertHooks FolderAlertSender::alertHooks() {
  CMonitorTargetFolders::AlertHooks hooks;
  hooks.raiseDueAlerts = [](FolderNode& folder) {
    for (folderAlertStruct& alert : folder.alerts) alert.raise(&folder);
  };
  // The hook holds a plain pointer to this sender, which must outlive every call of it.
  hooks.clearAlerts = [this](std::vector<FolderNode*>& folders) { clearAlerts(folders); };
  return hooks;
}

void FolderAlertSender::setDefaults(AlertDefaults defaults) {
  std::lock_guard lock(mutex_);
  defaults_ = std::move(defaults);
}

AlertDefaults FolderAlertSender::defaults() const {
  std::lock_guard lock(mutex_);
  return defaults_;
}

void FolderAlertSender::sendAlertMail(const QStringList& recipients, const QString& text) {
  outbox_.queueAlertMail({recipients, text});
}

void FolderAlertSender::queueSms(const QString& recipient, const QString& text) {
  if (!sms_) {
    writelog("folderAlertStruct::queueSms no SMS gateway, SMS to %s not sent", recipient);
    return;
  }
  sms_->queueSMS({text, recipient});
}

void FolderAlertSender::setSoundPlayer(std::shared_ptr<AlertSoundPlayer> player) {
  std::lock_guard lock(mutex_);
  soundPlayer_ = std::move(player);
}

void FolderAlertSender::playSound(const QString& soundFile) {
  debugLog("folderAlertStruct::raise sound %s", soundFile);
  std::shared_ptr<AlertSoundPlayer> player;
  {
    std::lock_guard lock(mutex_);
    player = soundPlayer_;
    // The flag is touched only when there is no player: the first such sound sets it and goes on
    // to the log, the second finds it true and returns.
    if (!player && std::exchange(silenceLogged_, true)) return;
  }
  if (player) {
    player->play(soundFile);
  } else {
    writelog("Sound alert %s is not played: a service has no sound output (logged once)", soundFile);
  }
}

void FolderAlertSender::callUrl(const QString& address) { urls_.post(address); }

void FolderAlertSender::queueClear(FolderNode& folder) {
  if (const auto worker = monitor()) {
    worker->addFolder(&folder);
  } else {
    debugLog("folderAlertStruct::queueClear no folder monitor, clearing of %s not sent", folder.path());
  }
}

void FolderAlertSender::forgetFolder(FolderNode& folder) {
  if (const auto worker = monitor()) worker->removeFolder(&folder);
}

bool FolderAlertSender::otherFolderClearsUrl(const FolderNode& folder, const QString& address) const {
  std::lock_guard lock(model_.foldersLock);
  for (const auto& other : model_.folders()) {
    // The folder asking is skipped, and so are folders without an error; only another folder in
    // error with the same enabled address gives true.
    if (other.get() == &folder || other->errorType == 0) continue;
    const folderAlertStruct& url = other->alerts[alertUrl];
    if (url.testFlag(folderAlertStruct::optionEnabled) && url.to.compare(address, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

void FolderAlertSender::clearAlerts(std::vector<FolderNode*>& folders) {
  if (folders.empty()) return;
  // The pointers are collected under the folder lock, which is released before the alerts lock is
  // taken, so the two are not held together here.
  std::vector<FolderNode*> all;
  {
    std::lock_guard lock(model_.foldersLock);
    for (const auto& folder : model_.folders()) all.push_back(folder.get());
  }
  const AlertDefaults current = defaults();
  std::lock_guard alertsLock(folderAlertStruct::lock());
  bool someInError = false;
  QStringList mailTo;
  QStringList smsTo;
  for (FolderNode* folder : all) {
    for (const int kind : {int(alertEmail), int(alertSms)}) {
      const folderAlertStruct& alert = folder->alerts[std::size_t(kind)];
      if (!alert.testFlag(folderAlertStruct::optionEnabled)) continue;
      // A folder in error counts only through an enabled e-mail or SMS alert. With folder A in
      // error but both alerts off, and B recovered with e-mail on, someInError stays false and B's
      // recipients get the all-clear.
      if (folder->errorType != 0) {
        someInError = true;
      } else {
        alert.addRecipients(kind == alertEmail ? mailTo : smsTo, current);
      }
    }
  }
  if (!someInError) {
    const QString text = QString::fromLatin1(allClearedText);
    if (!mailTo.isEmpty()) sendAlertMail(mailTo, text);
    for (const QString& recipient : smsTo) queueSms(recipient, text);
  }
  while (!folders.empty()) {
    FolderNode* folder = folders.front();
    // Taken off before its alerts are handled, so the caller's list shrinks with each step and
    // ends empty.
    folders.erase(folders.begin());
    for (const int kind : {int(alertEmail), int(alertSms)}) {
      folderAlertStruct& alert = folder->alerts[std::size_t(kind)];
      if (alert.raised != 0) writelog("Folder alert %s cleared for %s", alert.prefix, folder->path());
      // Runs before raised is reset, so clear() still sees whether the alert had been raised.
      // After an all-clear it is skipped, and the recipients do not get a second message.
      if (someInError) alert.clear(*folder);
      alert.raised = 0;
    }
  }
}
