// The engine's side of the folder alerts: alert mails go to an outbox (the
// send-mail worker takes them from there once it exists), SMS into the
// gateway's queue (sent by the scheduler), sounds to a sound layer (this
// machine has no audio output: the sound is only logged), URL calls through
// libcurl. The e-mail and SMS clearing of a folder is queued and sent by
// sendQueuedClears (the target-folder monitor's pass).
#pragma once

#include "model/FolderAlert.h"

#include <QStringList>

#include <functional>
#include <mutex>
#include <vector>

class FlowModel;
class SmsGateway;

struct AlertMail {
  QStringList recipients;
  QString text;
};

// Where alert mails wait for the send-mail worker.
class AlertMailOutbox {
 public:
  virtual ~AlertMailOutbox() = default;
  virtual void queueAlertMail(AlertMail mail) = 0;
};

// An outbox that keeps the mails (and logs each one) until taken.
class QueuedAlertMails : public AlertMailOutbox {
 public:
  void queueAlertMail(AlertMail mail) override;
  std::vector<AlertMail> take();

 private:
  std::mutex mutex_;
  std::vector<AlertMail> mails_;
};

class FolderAlertSender : public FolderAlertServices {
 public:
  // `sms` may be null (no gateway: the SMS is logged as not sent).
  FolderAlertSender(FlowModel& model, AlertDefaults defaults, AlertMailOutbox& outbox, SmsGateway* sms);

  void setDefaults(AlertDefaults defaults);
  AlertDefaults defaults() const override;
  void sendAlertMail(const QStringList& recipients, const QString& text) override;
  void queueSms(const QString& recipient, const QString& text) override;
  void playSound(const QString& soundFile) override;
  bool sendUrlAlert(const QString& address) override;
  void queueClear(FolderNode& folder) override;
  bool otherFolderClearsUrl(const FolderNode& folder, const QString& address) const override;

  // Sends the clearing of the queued folders' e-mail and SMS alerts and
  // marks them not raised.
  void sendQueuedClears();
  std::size_t soundsPlayed() const;

 private:
  FlowModel& model_;
  mutable std::mutex mutex_;
  AlertDefaults defaults_;
  AlertMailOutbox& outbox_;
  SmsGateway* sms_;
  std::vector<FolderNode*> clears_;
  std::size_t soundsPlayed_ = 0;
};
