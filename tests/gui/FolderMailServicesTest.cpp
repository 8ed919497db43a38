// What the folder options' Alert and Fetch Mail pages reach through the
// window, without a window: which senders the options set up, the engine's
// services, and the folder picker's answer as a number in the folder list.
#include "FakeBackend.h"

#include "dialogs/folders/FolderDialogHooks.h"
#include "dialogs/mail/CAlertPage.h"
#include "dialogs/mail/CFetchMailPage.h"
#include "engine/AlertSoundPlayer.h"
#include "gui/presenters/FolderMailServices.h"
#include "model/SampleFlow.h"
#include "model/settings/RootSettings.h"
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

namespace {

using gui::FolderMailServices;

// Stands in for the engine's player and makes no sound. The tests only compare the pointer that
// reaches the page, so play has nothing to do.
class FolderMailSilentPlayer final : public AlertSoundPlayer {
 public:
  void play(const QString&) override {}
};

// One flag, loaded, turns the model, the settings and the mail environment to null together, which
// is how the window looks before loading. The sound player and the SMS sending do not depend on
// it.
class FolderMailBackend : public guitest::FakeBackend {
 public:
  FlowModel* flowModel() override { return loaded ? &sample.model : nullptr; }
  RootSettings* rootSettings() override { return loaded ? &settings : nullptr; }
  std::shared_ptr<MailEnvironment> mailEnvironment() override { return loaded ? mail : nullptr; }
  std::shared_ptr<AlertSoundPlayer> soundPlayer() override { return player; }
  // Answers the running count, so the first call gives 1. A test that gets 1 back knows that its
  // call reached this backend and that nothing was sent before it.
  int sendQueuedSms(const std::stop_token&) override { return ++smsSends; }

  bool loaded = true;
  SampleFlow sample;
  RootSettings settings;
  std::shared_ptr<MailEnvironment> mail = std::make_shared<MailEnvironment>();
  std::shared_ptr<AlertSoundPlayer> player = std::make_shared<FolderMailSilentPlayer>();
  int smsSends = 0;
};

class FolderMailServicesTest : public testing::Test {
 protected:
  // The order in which the folders are made gives them their numbers in the list: hot_ is 1, out_
  // is 2 and archive_ is 3. The picker's table below counts on that, so a folder added in between
  // changes its expected answers.
  FolderMailServicesTest()
      : hot_(backend_.sample.folder(QStringLiteral("/srv/hot"))),
        out_(backend_.sample.folder(QStringLiteral("/srv/out"))),
        archive_(backend_.sample.folder(QStringLiteral("/srv/archive"))),
        services_(backend_, prompts_,
                  {[this](dialogs::CToolTipDlg&) { return ++dialogsRun_; },
                   [this](dialogs::CToolTipSheetPage&) { ++sheetsRun_; },
                   [this](FolderNode* current) {
                     // A null folder is recorded too, so a picker opened with nothing selected
                     // leaves one null entry, while a picker that never opened leaves the list
                     // empty.
                     offered_.push_back(current);
                     return chosen_;
                   }}) {}

  // Members are built in the order they stand here. backend_ must come before the three references
  // taken from its sample, and services_ comes last because it is given backend_, prompts_ and
  // callbacks that use the other members.
  FolderMailBackend backend_;
  testsupport::ScriptedPrompts prompts_;
  FolderNode& hot_;
  FolderNode& out_;
  FolderNode& archive_;
  int dialogsRun_ = 0;
  int sheetsRun_ = 0;
  std::vector<FolderNode*> offered_;
  // What the picker answers, read when the callback runs, so a test may set it after
  // fillFetchMail. Null stands for a picker left without a choice.
  FolderNode* chosen_ = nullptr;
  FolderMailServices services_;
};

TEST_F(FolderMailServicesTest, MailAndSmsAreOfferedOnlyWhenTheOptionsSetThemUp) {
  struct Case {
    const char* server;
    const char* smsUser;
    const char* smsPassword;
    bool mail;
    bool sms;
  };
  // Mail needs only a server, SMS needs both the user and the password. The rows with "op" alone
  // and "secret" alone prove that half of the pair is not enough, and the last row that both
  // senders can be offered together.
  const Case cases[] = {
      {"", "", "", false, false},
      {"smtp.example", "", "", true, false},
      {"", "op", "", false, false},
      {"", "", "secret", false, false},
      {"", "op", "secret", false, true},
      {"smtp.example", "op", "secret", true, true},
  };
  for (const Case& c : cases) {
    backend_.settings.alertMail.server = QString::fromLatin1(c.server);
    backend_.settings.alertsmsusername = QString::fromLatin1(c.smsUser);
    backend_.settings.alertsmspassword = QString::fromLatin1(c.smsPassword);
    // A new object for each row, so an answer of the row before cannot pass for this one's.
    dialogs::AlertPageServices alert;
    services_.fillAlert(alert);
    EXPECT_EQ(alert.mailAvailable, c.mail) << c.server << "/" << c.smsUser << "/" << c.smsPassword;
    EXPECT_EQ(alert.smsAvailable, c.sms) << c.server << "/" << c.smsUser << "/" << c.smsPassword;
  }
}

TEST_F(FolderMailServicesTest, TheAlertPageTakesTheOptionsDefaultsAndTheEnginesServices) {
  backend_.settings.alertdelay = 25;
  backend_.settings.alertsmsto = QStringLiteral("+4512345678");
  backend_.settings.alertMail.to = QStringLiteral("prepress@example.com");
  dialogs::AlertPageServices alert;
  services_.fillAlert(alert);
  EXPECT_EQ(alert.defaults.alertdelay, 25);
  EXPECT_EQ(alert.defaults.alertsmsto, QStringLiteral("+4512345678"));
  EXPECT_EQ(alert.defaults.alertemailto, QStringLiteral("prepress@example.com"));
  EXPECT_EQ(alert.alerts, backend_.sample.model.alertServices());
  EXPECT_EQ(alert.sounds, backend_.player);
  ASSERT_TRUE(alert.sendQueuedSms);
  // The 1 also shows that filling the page sent nothing by itself.
  EXPECT_EQ(alert.sendQueuedSms(std::stop_token{}), 1);
  ASSERT_TRUE(alert.runDialog);
}

TEST_F(FolderMailServicesTest, BeforeLoadingThePagesGetNoMailAndThePickerNothing) {
  backend_.loaded = false;
  // The server is set although nothing is loaded, so the missing mail below comes from the missing
  // settings and not from an empty option.
  backend_.settings.alertMail.server = QStringLiteral("smtp.example");
  dialogs::AlertPageServices alert;
  services_.fillAlert(alert);
  EXPECT_FALSE(alert.mailAvailable);
  EXPECT_EQ(alert.alerts, nullptr);
  dialogs::FetchMailServices fetch;
  services_.fillFetchMail(fetch);
  EXPECT_FALSE(fetch.mail.has_value());
  // With a choice ready, a picker that did open would answer a number. The empty answer therefore
  // means it was not asked.
  chosen_ = &out_;
  EXPECT_EQ(fetch.chooseFolder(1), std::nullopt);
  EXPECT_TRUE(offered_.empty()) << "no folder list to show";
}

TEST_F(FolderMailServicesTest, ThePickerOffersTheNumberedFolderAndAnswersTheChosensNumber) {
  dialogs::FetchMailServices fetch;
  services_.fillFetchMail(fetch);
  EXPECT_TRUE(fetch.mail.has_value());
  struct Case {
    int current;
    FolderNode* offered;
    FolderNode* chosen;
    std::optional<int> answer;
  };
  // A folder that is not in the sample's list. Choosing it answers 0, which differs from
  // std::nullopt, the answer when nothing is chosen.
  FolderNode stray;
  // Numbers count from 1. Current 3 offers archive_, and choosing out_ answers 2. Both 0 and 9,
  // which lies past the three folders, offer null, yet the choice made then is still numbered as
  // usual.
  const Case cases[] = {
      {0, nullptr, &hot_, 1},
      {1, &hot_, &archive_, 3},
      {3, &archive_, &out_, 2},
      {9, nullptr, &out_, 2},
      {2, &out_, nullptr, std::nullopt},
      {2, &out_, &stray, 0},
  };
  for (const Case& c : cases) {
    offered_.clear();
    chosen_ = c.chosen;
    EXPECT_EQ(fetch.chooseFolder(c.current), c.answer) << c.current;
    // The expected list holds exactly one entry, even where that entry is null, so this also
    // checks that the picker opened once for each call.
    EXPECT_EQ(offered_, std::vector<FolderNode*>{c.offered}) << c.current;
  }
}

TEST_F(FolderMailServicesTest, TheHooksFillThePagesWhenTheyOpen) {
  dialogs::FolderDialogHooks hooks;
  services_.fill(hooks);
  ASSERT_TRUE(hooks.alertServices);
  ASSERT_TRUE(hooks.fetchMailServices);
  // Set after fill has run, so a hook that had copied the settings at that time would still report
  // no mail.
  backend_.settings.alertMail.server = QStringLiteral("smtp.example");
  dialogs::AlertPageServices alert;
  hooks.alertServices(alert);
  EXPECT_TRUE(alert.mailAvailable) << "read when the page opens";
  dialogs::FetchMailServices fetch;
  hooks.fetchMailServices(fetch);
  ASSERT_TRUE(fetch.runSheet);
  ASSERT_TRUE(fetch.chooseEmlFiles);
  // One scripted answer carries both paths with a line break between them, and the page must get
  // them as two entries.
  prompts_.answers = {QStringLiteral("/in/a.eml\n/in/b.eml")};
  EXPECT_EQ(fetch.chooseEmlFiles(QStringLiteral("/in")), (QStringList{"/in/a.eml", "/in/b.eml"}));
}

}  // namespace
