// The engine's side of the folder alerts: alert mails go to an outbox (the
// send-mail worker takes them from there once it exists), SMS into the
// gateway's queue (sent by the scheduler between passes), sounds to the
// desktop program's player (a service has none: it logs the first sound), URL
// calls through libcurl on their own thread. Folders whose e-mail or SMS
// alert was raised and whose error ended go to the target-folder monitor,
// which sends the clearing (alertHooks).
#pragma once

#include "engine/AlertSoundPlayer.h"
#include "engine/UrlAlertQueue.h"
#include "engine/processing/CMonitorTargetFolders.h"
#include "model/flow/FolderAlert.h"

#include <QStringList>

#include <functional>
#include <mutex>
#include <vector>

class FlowModel;
class SmsGateway;
struct RootSettings;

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

// An outbox that keeps the mails (and logs each one) until taken; the
// send-mail worker takes them when the wake hook calls it.
class QueuedAlertMails : public AlertMailOutbox {
 public:
  void queueAlertMail(AlertMail mail) override;
  std::vector<AlertMail> take();
  // Called (outside the lock) after each queued mail; empty: none.
  void setWake(std::function<void()> wake);

 private:
  std::mutex mutex_;  // guards mails_ and wake_
  std::vector<AlertMail> mails_;
  std::function<void()> wake_;
};

// The alert defaults of the root settings: `alertdelay`, the SMS recipients
// and text, and the recipients and text of the alert mail settings.
AlertDefaults alertDefaultsFrom(const RootSettings& settings);

class FolderAlertSender : public FolderAlertServices {
 public:
  static constexpr const char* allClearedText = "All alerts have been cleared!";

  // `sms` may be null (no gateway: the SMS is logged as not sent).
  FolderAlertSender(FlowModel& model, AlertDefaults defaults, AlertMailOutbox& outbox, SmsGateway* sms,
                    int urlTimeoutSeconds = 20);

  // The target-folder monitor's list of folders with an alert in progress.
  void attachMonitor(std::shared_ptr<CMonitorTargetFolders> monitor);
  // The monitor's alert hooks: raising the due alerts of folders in error,
  // and the clearing of the folders on its list.
  CMonitorTargetFolders::AlertHooks alertHooks();

  // The audio output of the desktop program; null (a service): sounds are
  // not played, the first one is written to the user log.
  void setSoundPlayer(std::shared_ptr<AlertSoundPlayer> player);
  void setDefaults(AlertDefaults defaults);
  AlertDefaults defaults() const override;
  void sendAlertMail(const QStringList& recipients, const QString& text) override;
  void queueSms(const QString& recipient, const QString& text) override;
  void playSound(const QString& soundFile) override;
  void callUrl(const QString& address) override;
  void queueClear(FolderNode& folder) override;
  void forgetFolder(FolderNode& folder) override;
  bool otherFolderClearsUrl(const FolderNode& folder, const QString& address) const override;

  // One clearing step of the monitor over the folders on its list: with no
  // folder in error any more, one all-clear to the recipients of every
  // enabled e-mail and SMS alert; while some folder is still in error, each
  // listed folder's own clearing. The listed folders are taken off and their
  // e-mail and SMS alerts are no longer raised.
  void clearAlerts(std::vector<FolderNode*>& folders);
  // Blocks until the URL calls posted so far were made.
  void waitForUrlCalls() { urls_.waitIdle(); }

 private:
  std::shared_ptr<CMonitorTargetFolders> monitor() const;

  FlowModel& model_;
  mutable std::mutex mutex_;
  AlertDefaults defaults_;
  AlertMailOutbox& outbox_;
  SmsGateway* sms_;
  std::weak_ptr<CMonitorTargetFolders> monitor_;
  std::shared_ptr<AlertSoundPlayer> soundPlayer_;
  bool silenceLogged_ = false;
  UrlAlertQueue urls_;  // last: its thread ends first
};
