/*
 * Moves a folder's alert records into controls and back, with a test run for the mail, SMS and
 * sound kinds. onInit reads the records and onKillActive writes them, both holding the lock that
 * alert records share; mail and SMS are delegated to one AlertModeControls each, while sound and
 * URL are handled here. Tests work from what the controls hold at that moment, so nothing has to
 * be stored first. Rule failures travel as CWException: onCommand shows them, while onKillActive
 * lets them pass to its caller.
 */
#include "dialogs/mail/CAlertPage.h"

#include "app/CWException.h"
#include "dialogs/messages/CWaitDlg.h"
#include "dialogs/presenters/Prompts.h"
#include "engine/AlertSoundPlayer.h"
#include "model/flow/FolderNode.h"
#include "model/xml/XmlAttributes.h"

#include <mutex>

namespace dialogs {

namespace {
// The sound record keeps its file in text and its repeat interval in delay, so enabling it also
// marks both as the record's own.
constexpr unsigned soundOptions = folderAlertStruct::optionEnabled | folderAlertStruct::optionOwnText |
                                  folderAlertStruct::optionOwnDelay;
// For a URL call, text holds the start address and the recipients field holds the stop address,
// hence the own-text and own-recipients bits; the clearing bit goes with the stop call.
constexpr unsigned urlOptions = folderAlertStruct::optionEnabled | folderAlertStruct::optionOwnText |
                                folderAlertStruct::optionOwnRecipients | folderAlertStruct::optionReportClearing;

std::vector<ControlSpec> alertControls() {
  using P = CAlertPage;
  return {{0, ControlKind::group, QStringLiteral("Email")},
          {P::mailMode, ControlKind::combo, {}},
          {P::mailTo, ControlKind::edit, QStringLiteral("To")},
          {P::mailText, ControlKind::multiLine, QStringLiteral("Text")},
          {P::mailDelay, ControlKind::edit, QStringLiteral("Delay time (minutes)"), Place::row, Width::number},
          {P::mailTest, ControlKind::button, QStringLiteral("Test")},
          {P::mailCleared, ControlKind::check, QStringLiteral("Send message when error is cleared")},
          {0, ControlKind::group, QStringLiteral("SMS")},
          {P::smsMode, ControlKind::combo, {}},
          {P::smsTo, ControlKind::edit, QStringLiteral("To")},
          {P::smsText, ControlKind::multiLine, QStringLiteral("Text")},
          {P::smsDelay, ControlKind::edit, QStringLiteral("Delay time (minutes)"), Place::row, Width::number},
          {P::smsTest, ControlKind::button, QStringLiteral("Test")},
          {P::smsCleared, ControlKind::check, QStringLiteral("Send message when error is cleared")},
          {0, ControlKind::group, QStringLiteral("Play Sound")},
          {P::soundCheck, ControlKind::check, QStringLiteral("Enable")},
          {P::soundFile, ControlKind::label, {}, Place::row, Width::path},
          {P::soundBrowse, ControlKind::button, QStringLiteral("Browse")},
          {P::soundRepeat, ControlKind::edit, QStringLiteral("Repeat"), Place::row, Width::number},
          {P::soundTest, ControlKind::button, QStringLiteral("Test")},
          {0, ControlKind::group, QStringLiteral("Http Url")},
          {P::urlStart, ControlKind::edit, QStringLiteral("Start")},
          {P::urlStop, ControlKind::edit, QStringLiteral("Stop")},
          {P::unusedCombo, ControlKind::combo, {}}};
}
}  // namespace

// folder_ refers to the sheet's pointer slot, not to one folder, so each use sees the current
// choice. services_ must stay declared before mail_ and sms_, which read the moved-in availability
// flags during construction.
CAlertPage::CAlertPage(FolderNode* const& folder, Prompts& prompts, AlertPageServices services)
    : CToolTipPage(pageIdAlert, QStringLiteral("Alert"), alertControls()),
      folder_(folder), prompts_(prompts), services_(std::move(services)),
      mail_(*this, {mailMode, mailTo, mailText, mailDelay, mailTest, mailCleared}, alertEmail, services_.mailAvailable),
      sms_(*this, {smsMode, smsTo, smsText, smsDelay, smsTest, smsCleared}, alertSms, services_.smsAvailable) {}

void CAlertPage::onInit() {
  const FolderNode& folder = *folder_;
  std::lock_guard lock(folderAlertStruct::lock());
  mail_.show(folder.alerts[alertEmail]);
  sms_.show(folder.alerts[alertSms]);
  const folderAlertStruct& sound = folder.alerts[alertSound];
  setChecked(soundCheck, sound.testFlag(folderAlertStruct::optionEnabled));
  setText(soundFile, sound.text);
  // Here delay counts the seconds between repeats, whereas for mail and SMS it counts minutes.
  setText(soundRepeat, QString::number(sound.delay));
  setText(urlStart, folder.alerts[alertUrl].text);
  setText(urlStop, folder.alerts[alertUrl].to);
  setEnabled(unusedCombo, false);
  updateRules();
}

void CAlertPage::updateRules() {
  mail_.applyMode(services_.defaults);
  sms_.applyMode(services_.defaults);
  // Has to follow applyMode, which enables the Test buttons by mode alone and would undo this.
  if (!services_.alerts) {
    setEnabled(mailTest, false);
    setEnabled(smsTest, false);
  }
  const bool sound = checked(soundCheck);
  setEnabled(soundBrowse, sound);
  setEnabled(soundRepeat, sound);
  setEnabled(soundTest, sound && services_.sounds);
}

// Callers check services_.alerts first, as it is dereferenced here. The record is a local one, so
// the folder keeps its stored alert, and a bad SMS number throws out of take before anything is
// raised.
void CAlertPage::testAlert(int kind, const AlertModeControls& controls) {
  folderAlertStruct test;
  test.init(kind);
  controls.take(test);
  raiseAlertWith(test, *services_.alerts, nullptr);
  if (kind != alertSms) return;
  // This list only names the recipients in the wait window; the sending itself works on the queue.
  QStringList recipients;
  test.addRecipients(recipients, services_.defaults);
  sendSmsUnderWait(recipients);
}

void CAlertPage::sendSmsUnderWait(const QStringList& recipients) {
  if (!services_.sendQueuedSms || !services_.runDialog) return;
  // The work holds its own copy of the send function and turns a CWException into its report text;
  // an empty report stands for success.
  CWaitDlg wait(QStringLiteral("Test SMS"), QStringLiteral("Sending the SMS to %1").arg(recipients.join(QStringLiteral(", "))),
                [send = services_.sendQueuedSms](const DialogWork& work) {
                  try {
                    send(work.stopToken());
                    return QString();
                  } catch (const CWException& error) {
                    return error.message();
                  }
                });
  services_.runDialog(wait);
  if (wait.report() && !wait.report()->isEmpty()) prompts_.message(*wait.report());
}

void CAlertPage::onCommand(int id) {
  try {
    if (id == mailTest && services_.alerts) {
      testAlert(alertEmail, mail_);
    } else if (id == smsTest && services_.alerts) {
      testAlert(alertSms, sms_);
    } else if (id == soundTest && services_.sounds) {
      services_.sounds->play(text(soundFile));
    } else if (id == soundBrowse) {
      // A cancelled choice comes back empty and leaves the file shown as it was.
      if (const auto file = prompts_.chooseFile(QStringLiteral("Play Sound"), QStringLiteral("Wav (*.wav)"), false)) {
        setText(soundFile, *file);
      }
    }
  } catch (const CWException& e) {
    prompts_.message(e.message());
  }
}

bool CAlertPage::onKillActive() {
  FolderNode& folder = *folder_;
  std::lock_guard lock(folderAlertStruct::lock());
  // The SMS numbers are checked before anything is stored.
  folderAlertStruct sms = folder.alerts[alertSms];
  sms_.take(sms);
  folder.alerts[alertSms] = sms;
  mail_.take(folder.alerts[alertEmail]);
  folderAlertStruct& sound = folder.alerts[alertSound];
  // Unchecking clears only the enabled bit; the file and interval are still stored below, so
  // checking the box later brings them back.
  if (checked(soundCheck)) {
    sound.options |= soundOptions;
  } else {
    sound.options &= ~unsigned(folderAlertStruct::optionEnabled);
  }
  sound.text = text(soundFile);
  sound.delay = int(leadingDecimal(text(soundRepeat)));
  folderAlertStruct& url = folder.alerts[alertUrl];
  url.text = text(urlStart);
  // The URL call has no check box: a filled start field switches it on and an empty one switches
  // it off. The stop address is stored either way.
  if (url.text.isEmpty()) {
    url.options &= ~unsigned(folderAlertStruct::optionEnabled);
  } else {
    url.options |= urlOptions;
  }
  url.to = text(urlStop);
  return true;
}

QString CAlertPage::getToolTipText(int controlId) const {
  switch (controlId) {
    case mailText:
    case smsText:
      return QStringLiteral("Text for alert, seee help for which Vandrel variables you can use");
    case smsDelay:
      return QStringLiteral("The delay from the folder starts flashing with an error to an alert is sent");
    case soundRepeat:
      return QStringLiteral("Time in seconds. Repeat sound with this interval while there is an error, 0 means that "
                            "sound is only played once");
    case urlStart:
      return QStringLiteral("This url (must be http) is called when an error occurs");
    case urlStop:
      return QStringLiteral("If Star field is filled out, this url (must be http) is called when the error goes away");
    case soundBrowse:
    case soundFile:
      return QStringLiteral("Play a sound (a wav file) when folder starts flash with an error");
    default:
      return CToolTipPage::getToolTipText(controlId);
  }
}

}  // namespace dialogs
