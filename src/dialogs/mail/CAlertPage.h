// Page 428 "Alert" of the folder options sheet: the folder's four alert
// records (e-mail, SMS, sound, URL call), each kind's Test, and the SMS
// number rules. Stored into the folder when the page is left.
#pragma once

#include "dialogs/mail/AlertModeControls.h"
#include "dialogs/presenters/CToolTipPage.h"

#include <functional>
#include <memory>
#include <stop_token>

class AlertSoundPlayer;
class FolderNode;

namespace dialogs {

class CToolTipDlg;
class Prompts;

// What the page's Test buttons reach, and the options' alert settings.
struct AlertPageServices {
  AlertDefaults defaults;
  bool mailAvailable = false;  // the alert mail server is set
  bool smsAvailable = false;   // the SMS gateway's user name and password are set
  // Where a test alert goes (the engine's alert services); none: the
  // e-mail and SMS Tests are greyed.
  std::shared_ptr<FolderAlertServices> alerts;
  // Sends the queued SMS messages at once; returns the number sent. Runs
  // under the wait window, whose Cancel aborts the send through `cancel`.
  std::function<int(const std::stop_token& cancel)> sendQueuedSms;
  // Runs the wait window; none: the SMS Test queues only.
  std::function<int(CToolTipDlg&)> runDialog;
  // The desktop program's audio output; none: the sound Test is greyed.
  std::shared_ptr<AlertSoundPlayer> sounds;
};

class CAlertPage final : public CToolTipPage {
 public:
  static constexpr int pageIdAlert = 428;
  static constexpr int mailMode = 1190, mailTo = 1311, mailText = 1310, mailDelay = 1315, mailTest = 1277,
                       mailCleared = 1330;
  static constexpr int smsMode = 1191, smsTo = 1193, smsText = 1195, smsDelay = 1314, smsTest = 1278,
                       smsCleared = 1331;
  static constexpr int soundCheck = 1317, soundBrowse = 1023, soundFile = 1034, soundRepeat = 1316,
                       soundTest = 1279;
  static constexpr int urlStart = 1318, urlStop = 1194, unusedCombo = 1192;

  // `folder`: the sheet's folder slot (the folder chosen on its General
  // page), set whenever the page is shown.
  CAlertPage(FolderNode* const& folder, Prompts& prompts, AlertPageServices services);
  void onInit() override;
  void updateRules() override;
  void onCommand(int id) override;
  bool onKillActive() override;
  QString getToolTipText(int controlId) const override;

 private:
  // A record of the kind filled from the controls, raised at once.
  void testAlert(int kind, const AlertModeControls& controls);
  // Sends the queue under the wait window; a failure is shown after it.
  void sendSmsUnderWait(const QStringList& recipients);

  FolderNode* const& folder_;
  Prompts& prompts_;
  AlertPageServices services_;
  AlertModeControls mail_;
  AlertModeControls sms_;
};

}  // namespace dialogs
