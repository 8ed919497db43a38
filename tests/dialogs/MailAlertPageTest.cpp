// The folder alert page without widgets: the SMS number rules, the modes
// and the defaults they show, the kinds not set up in the options, a stored
// mode no entry stands for, and the Test buttons (the SMS gateway and URL
// calls against the local HTTP fake, the sound through a fake player).
#include "app/CWException.h"
#include "dialogs/mail/CAlertPage.h"
#include "engine/AlertSoundPlayer.h"
#include "engine/FolderAlertSender.h"
#include "engine/quorvane/CVandrelInternetSession.h"
#include "engine/quorvane/SmsGateway.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "support/PeerProcess.h"
#include "support/ScriptedPrompts.h"
#include "support/TestSupport.h"
#include "WaitWindowRunner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using dialogs::CAlertPage;

// The numbers stand here as they are stored, without a plus and separated by semicolons. The page
// adds the plus when it shows them. The delay of 7 lets a test tell a default from a field that
// was left alone.
AlertDefaults defaults() {
  AlertDefaults d;
  d.alertdelay = 7;
  d.alertsmsto = QStringLiteral("4512345678;4987654321");
  d.alertsmstext = QStringLiteral("SMS: $description");
  d.alertemailto = QStringLiteral("ops@example.com");
  d.alertemailtext = QStringLiteral("Mail: $description");
  return d;
}

// Notes the file names instead of making a sound, so a test can check what would have been played.
struct RecordingPlayer : AlertSoundPlayer {
  void play(const QString& soundFile) override { played << soundFile; }
  QStringList played;
};

class AlertPage : public testing::Test {
 protected:
  AlertPage() {
    // Each record is set up for the kind equal to its index, which is why the tests can pick one
    // with alertSms or alertEmail.
    for (int kind = 0; kind < 4; ++kind) folder_.alerts[std::size_t(kind)].init(kind);
  }
  // Passing false makes both mail and SMS count as not set up in the options. The sender, the SMS
  // queue and the wait dialog are left unset, and the test that presses those Test buttons fills
  // them in itself.
  dialogs::AlertPageServices services(bool available = true) {
    dialogs::AlertPageServices s;
    s.defaults = defaults();
    s.mailAvailable = available;
    s.smsAvailable = available;
    s.sounds = player_;
    return s;
  }
  // The SMS alert with its own recipients, typed as `numbers`.
  void typeNumbers(CAlertPage& page, const QString& numbers) {
    // The mode comes first and the text last, because the rules put the default numbers into the
    // field for modes without their own recipients.
    page.control(CAlertPage::smsMode).current = 3;  // "Custom to"
    page.updateRules();
    page.setText(CAlertPage::smsTo, numbers);
  }
  folderAlertStruct& sms() { return folder_.alerts[alertSms]; }

  FolderNode folder_;
  FolderNode* slot_ = &folder_;  // the sheet's folder slot
  testsupport::ScriptedPrompts prompts_;
  std::shared_ptr<RecordingPlayer> player_ = std::make_shared<RecordingPlayer>();
};

TEST_F(AlertPage, SmsNumbersAreStoredWithoutTheirPlusAndShownWithIt) {
  struct Case {
    const char* typed;
    const char* refusal;
    const char* stored;
    const char* shownAgain;
  };
  const Case cases[] = {
      {"+4512345678", "", "4512345678", "+4512345678"},
      {"+451234567", "Danish sms number must be +45 followed by 8 digits", "", ""},
      {"4512345678", "First character in sms number must be +", "", ""},
      {"+45 12 34 56 78", "", "4512345678", "+4512345678"},
      {"+4512345678; +4987654321", "", "4512345678;4987654321", "+4512345678;+4987654321"},
      {"+49 123-45", "sms number must be numbers", "", ""},
      {"", "", "", "+"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // All the cases share one folder, so the record is emptied for each. The check that a refused
    // page leaves the options at 0 depends on it.
    sms().to.clear();
    sms().options = 0;
    CAlertPage page(slot_, prompts_, services());
    page.onInit();
    typeNumbers(page, QLatin1String(c.typed));
    QString refused;
    try {
      page.onKillActive();
    } catch (const CWException& e) {
      refused = e.message();
    }
    EXPECT_EQ(refused, QLatin1String(c.refusal));
    if (refused.isEmpty()) {
      EXPECT_EQ(sms().to, QLatin1String(c.stored));
      // The options are bits: 1 for on, 2 for a custom text, 4 for custom recipients. "Custom to"
      // is therefore 1 + 4 = 5.
      EXPECT_EQ(sms().options, 5U);
      CAlertPage again(slot_, prompts_, services());
      again.onInit();
      // A second page is opened on the stored record to check the way back. An empty list comes up
      // as a lone "+", ready for a number to be typed after it.
      EXPECT_EQ(again.text(CAlertPage::smsTo), QLatin1String(c.shownAgain));
    } else {
      EXPECT_EQ(sms().options, 0U) << "a refused page stores no SMS alert";
    }
  }
}

TEST_F(AlertPage, AModeWithoutCustomFieldsShowsTheDefaultsGreyed) {
  CAlertPage page(slot_, prompts_, services());
  page.onInit();
  EXPECT_EQ(page.control(CAlertPage::smsMode).items.size(), 9);
  page.control(CAlertPage::smsMode).current = 2;  // "Custom text"
  page.updateRules();
  EXPECT_EQ(page.text(CAlertPage::smsTo), QStringLiteral("+4512345678;+4987654321"));
  EXPECT_EQ(page.text(CAlertPage::smsDelay), QStringLiteral("7"));
  EXPECT_FALSE(page.control(CAlertPage::smsTo).enabled);
  EXPECT_FALSE(page.control(CAlertPage::smsDelay).enabled);
  EXPECT_TRUE(page.control(CAlertPage::smsText).enabled);
  page.setText(CAlertPage::smsText, QStringLiteral("Folder down"));
  page.setChecked(CAlertPage::smsCleared, true);
  ASSERT_TRUE(page.onKillActive());
  // 3 is on plus custom text, and 16 comes from the check box set just above. Together they make
  // the 19 that the XML holds below.
  EXPECT_EQ(sms().options, 3U | 16U);
  // Leaving the page copies the default numbers into the record, but writeXML() leaves out the
  // fields whose custom bit is not set. Here that is the recipients and the delay.
  EXPECT_EQ(sms().to, QStringLiteral("4512345678;4987654321")) << "stored in the record";
  QString written;
  sms().writeXML(written);
  EXPECT_TRUE(written.contains(QStringLiteral("smsalertoptions=\"19\""))) << written.toStdString();
  EXPECT_TRUE(written.contains(QStringLiteral("smsalerttext=\"Folder down\"")));
  EXPECT_FALSE(written.contains(QStringLiteral("smsalertto"))) << "the defaults are not written";
  EXPECT_FALSE(written.contains(QStringLiteral("smsalertdelay")));
}

TEST_F(AlertPage, KindsNotSetUpInTheOptionsAreSwitchedOff) {
  sms().options = 5;
  sms().to = QStringLiteral("4512345678");
  CAlertPage page(slot_, prompts_, services(false));
  page.onInit();
  EXPECT_EQ(page.control(CAlertPage::smsMode).items, QStringList{QStringLiteral("Goto options->alert")});
  EXPECT_FALSE(page.control(CAlertPage::smsMode).enabled);
  ASSERT_TRUE(page.onKillActive());
  // The 5 stored before is lost when the page is left, not when it is opened: a kind that is not
  // set up is stored as off.
  EXPECT_EQ(sms().options, 0U);
  EXPECT_EQ(folder_.alerts[alertEmail].options, 0U);
}

TEST_F(AlertPage, AStoredModeWithoutEntryShowsOffAndIsKeptUntilChanged) {
  folder_.alerts[alertEmail].options = 6;  // custom text and to, but not on: no entry
  {
    CAlertPage page(slot_, prompts_, services());
    page.onInit();
    // Index 0 is also what a real "off" shows. The page therefore has to tell an untouched list
    // from a chosen entry, or leaving it would turn the stored 6 into 0.
    EXPECT_EQ(page.control(CAlertPage::mailMode).current, 0);
    ASSERT_TRUE(page.onKillActive());
  }
  EXPECT_EQ(folder_.alerts[alertEmail].options, 6U);
  CAlertPage page(slot_, prompts_, services());
  page.onInit();
  page.control(CAlertPage::mailMode).current = 1;  // "Default settings"
  page.updateRules();
  ASSERT_TRUE(page.onKillActive());
  EXPECT_EQ(folder_.alerts[alertEmail].options, 1U);
}

TEST_F(AlertPage, SoundAndUrlAreSwitchedByTheirFields) {
  // The answer that the scripted prompts give when the Browse command asks for a file.
  prompts_.answers = {QStringLiteral("/usr/share/sounds/alarm.wav")};
  CAlertPage page(slot_, prompts_, services());
  page.onInit();
  EXPECT_FALSE(page.control(CAlertPage::soundBrowse).enabled);
  page.setChecked(CAlertPage::soundCheck, true);
  page.updateRules();
  page.onCommand(CAlertPage::soundBrowse);
  page.setText(CAlertPage::soundRepeat, QStringLiteral("30"));
  page.onCommand(CAlertPage::soundTest);
  EXPECT_EQ(player_->played, QStringList{QStringLiteral("/usr/share/sounds/alarm.wav")});
  page.setText(CAlertPage::urlStart, QStringLiteral("http://127.0.0.1/start"));
  page.setText(CAlertPage::urlStop, QStringLiteral("http://127.0.0.1/stop"));
  ASSERT_TRUE(page.onKillActive());
  // A reference, so the checks after the second onKillActive() read the newly stored values
  // through it.
  const folderAlertStruct& sound = folder_.alerts[alertSound];
  // 11 is 1 for on, 2 for the text, which holds the file, and 8 for the delay. Clearing the check
  // box later takes away just the 1 and leaves 10, with the file and the delay kept.
  EXPECT_EQ(sound.options, 11U);
  EXPECT_EQ(sound.text, QStringLiteral("/usr/share/sounds/alarm.wav"));
  EXPECT_EQ(sound.delay, 30);
  EXPECT_EQ(folder_.alerts[alertUrl].options, 23U);
  page.setChecked(CAlertPage::soundCheck, false);
  page.setText(CAlertPage::urlStart, {});
  ASSERT_TRUE(page.onKillActive());
  EXPECT_EQ(sound.options, 10U);
  // An empty start address switches the alert off. 23 loses its lowest bit and becomes 22, while
  // the other bits stay.
  EXPECT_EQ(folder_.alerts[alertUrl].options, 22U);
}

// The HTTP fake of the SMS gateway and the URL calls.
class HttpFake {
 public:
  QuorvaneEndpoint endpoint() const {
    QuorvaneEndpoint e;
    e.hostname = QStringLiteral("127.0.0.1");
    e.port = peer_.port();
    return e;
  }
  // Asks the fake itself for the requests it has received. These queries are not in the list: the
  // test below still counts one request after asking twice.
  std::vector<QJsonObject> requests() const {
    const QJsonArray all = QJsonDocument::fromJson(
        CVandrelInternetSession(QStringLiteral("test"), endpoint()).get(QStringLiteral("/__requests")).body).array();
    std::vector<QJsonObject> result;
    for (const QJsonValue& request : all) result.push_back(request.toObject());
    return result;
  }
  SmsGatewaySettings gateway() const {
    SmsGatewaySettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = peer_.port();
    settings.username = QStringLiteral("press");
    settings.password = QStringLiteral("smssecret");
    settings.timeoutSeconds = 5;
    return settings;
  }

 private:
  // The fake process lives as long as this object, so the object has to outlast the gateway and
  // the pages that call it.
  testsupport::PeerProcess peer_{QStringLiteral("quorvane_fake.py")};
};

TEST_F(AlertPage, TestButtonsSendThroughTheAlertServices) {
  HttpFake fake;
  FlowModel model;
  SmsGateway gateway(fake.gateway());
  QueuedAlertMails outbox;
  dialogs::AlertPageServices s = services();
  // The sender is given the address of the gateway, and the function below holds a reference to
  // it. Both belong to this test and must not be used after it.
  s.alerts = std::make_shared<FolderAlertSender>(model, defaults(), outbox, &gateway, 5);
  s.sendQueuedSms = [&gateway](const std::stop_token& cancel) { return gateway.sendSMS(true, cancel); };
  s.runDialog = testsupport::runWaitToItsEnd;
  CAlertPage page(slot_, prompts_, s);
  page.onInit();
  typeNumbers(page, QStringLiteral("+4512345678"));
  // Entry 7 also opens the text field. The number typed under "Custom to" has to survive the
  // change of mode, since it is the one the fake receives.
  page.control(CAlertPage::smsMode).current = 7;  // "Custom text, to & delay"
  page.updateRules();
  page.setText(CAlertPage::smsText, QStringLiteral("Test alert"));
  page.onCommand(CAlertPage::smsTest);
  const auto sent = fake.requests();
  ASSERT_EQ(sent.size(), 1U) << prompts_.messages.join(u'\n').toStdString();
  EXPECT_EQ(sent[0][QStringLiteral("query")][QStringLiteral("to")].toString(), QStringLiteral("4512345678"))
      << "as stored";
  EXPECT_EQ(sent[0][QStringLiteral("query")][QStringLiteral("message")].toString(), QStringLiteral("Test alert"));

  page.control(CAlertPage::mailMode).current = 1;  // "Default settings"
  page.updateRules();
  page.onCommand(CAlertPage::mailTest);
  const std::vector<AlertMail> mails = outbox.take();
  ASSERT_EQ(mails.size(), 1U);
  EXPECT_EQ(mails[0].recipients, QStringList{QStringLiteral("ops@example.com")});
  // The test mail carries the template as it stands, with $description not replaced.
  EXPECT_EQ(mails[0].text, QStringLiteral("Mail: $description"));

  // Puts the mode back to "Custom to" and types a number without the plus. The test button applies
  // the same rules as leaving the page, so nothing is sent and the count of requests stays at 1.
  typeNumbers(page, QStringLiteral("12345"));
  page.onCommand(CAlertPage::smsTest);
  // value(0) gives an empty text if no message came, so the check fails instead of reading past
  // the end of the list. Being the first entry, it also shows that the two successful tests raised
  // no message.
  EXPECT_EQ(prompts_.messages.value(0), QStringLiteral("First character in sms number must be +"));
  EXPECT_EQ(fake.requests().size(), 1U);
  EXPECT_TRUE(sms().to.isEmpty()) << "a test changes nothing of the folder's";
}

}  // namespace
