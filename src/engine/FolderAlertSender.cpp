#include "engine/FolderAlertSender.h"

#include "app/Logs.h"
#include "engine/UrlAlert.h"
#include "engine/quorvane/SmsGateway.h"
#include "model/FlowModel.h"

void QueuedAlertMails::queueAlertMail(AlertMail mail) {
  maillog("Alert mail queued to %s : %s", mail.recipients.join(QLatin1Char(';')), mail.text);
  std::lock_guard lock(mutex_);
  mails_.push_back(std::move(mail));
}

std::vector<AlertMail> QueuedAlertMails::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(mails_, {});
}

FolderAlertSender::FolderAlertSender(FlowModel& model, AlertDefaults defaults, AlertMailOutbox& outbox,
                                     SmsGateway* sms)
    : model_(model), defaults_(std::move(defaults)), outbox_(outbox), sms_(sms) {}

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

void FolderAlertSender::playSound(const QString& soundFile) {
  debugLog("folderAlertStruct::raise sound %s (no audio output on this machine)", soundFile);
  std::lock_guard lock(mutex_);
  ++soundsPlayed_;
}

std::size_t FolderAlertSender::soundsPlayed() const {
  std::lock_guard lock(mutex_);
  return soundsPlayed_;
}

bool FolderAlertSender::sendUrlAlert(const QString& address) {
  return sendAlert(parseAlertAddress(address));
}

void FolderAlertSender::queueClear(FolderNode& folder) {
  std::lock_guard lock(mutex_);
  if (std::find(clears_.begin(), clears_.end(), &folder) == clears_.end()) clears_.push_back(&folder);
}

bool FolderAlertSender::otherFolderClearsUrl(const FolderNode& folder, const QString& address) const {
  std::lock_guard lock(model_.foldersLock);
  for (const auto& other : model_.folders()) {
    if (other.get() == &folder || other->errorType == 0) continue;
    const folderAlertStruct& url = other->alerts[alertUrl];
    if (url.testFlag(folderAlertStruct::optionEnabled) && url.to.compare(address, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

void FolderAlertSender::sendQueuedClears() {
  std::vector<FolderNode*> folders;
  {
    std::lock_guard lock(mutex_);
    folders.swap(clears_);
  }
  for (FolderNode* folder : folders) {
    for (const int kind : {int(alertEmail), int(alertSms)}) {
      folderAlertStruct& alert = folder->alerts[std::size_t(kind)];
      if (alert.raised == 0) continue;
      alert.clear(*folder);
      alert.raised = 0;
    }
  }
}
