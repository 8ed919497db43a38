// The mail sheets and the folder's Fetch Mail and Alert pages in real
// windows over the real engine, filled and confirmed by the GUI driver:
// the refusals show at their controls, OK stores into the folder and
// Vandrel.XML, Cancel changes nothing, and each page's picture is taken.
#include "GuiDriver.h"

#include "dialogs/CToolTipSheetPage.h"
#include "dialogs/SheetForm.h"
#include "dialogs/mail/CAlertPage.h"
#include "dialogs/mail/CFetchMailPage.h"
#include "dialogs/mail/CGetEmailPage.h"
#include "dialogs/mail/CSendEmailPage.h"
#include "gui/FrameBackend.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The two pages inside a sheet of the test's own, as the folder options
// sheet holds them.
class FolderMailSheet final : public dialogs::CToolTipSheetPage {
 public:
  FolderMailSheet(FolderNode& folder, dialogs::Prompts& prompts, dialogs::FetchMailServices fetch,
                  dialogs::AlertPageServices alerts)
      : CToolTipSheetPage(QStringLiteral("Folder options"), 0, {}, true),
        fetchMail_(folder, prompts, std::move(fetch)), alert_(folder, prompts, std::move(alerts)) {
    addPage(fetchMail_);
    addPage(alert_);
  }

 private:
  dialogs::CFetchMailPage fetchMail_;
  dialogs::CAlertPage alert_;
};

class MailDialogs : public testing::Test {
 protected:
  void SetUp() override {
    driver_ = std::make_unique<guitest::GuiDriver>(guitest::demoHome(folder_), QStringLiteral("demo/In"));
    ASSERT_TRUE(driver_->waitUntilLoaded());
  }
  FlowModel& model() { return *driver_->backend().flowModel(); }
  FolderNode& firstFolder() { return *model().folders().front(); }
  int runSheet(dialogs::CToolTipSheetPage& sheet) {
    return dialogs::runSheet(sheet, *driver_, driver_->prompts(), &driver_->frame());
  }
  void playFolderSheet(const QString& script) {
    dialogs::FetchMailServices fetch;
    fetch.model = &model();
    fetch.runSheet = [this](dialogs::CToolTipSheetPage& sheet) { runSheet(sheet); };
    dialogs::AlertPageServices alerts;
    alerts.mailAvailable = true;
    alerts.smsAvailable = true;
    FolderMailSheet sheet(firstFolder(), driver_->prompts(), std::move(fetch), std::move(alerts));
    driver_->playWith(script, [&] { result_ = runSheet(sheet); });
  }

  QTemporaryDir folder_;
  std::unique_ptr<guitest::GuiDriver> driver_;
  int result_ = 0;
};

TEST_F(MailDialogs, SendEmailRefusesAShortWaitAtItsFieldAndStoresOnOk) {
  emailSendStruct record;
  dialogs::CSendEmailPage sheet(record);
  driver_->playWith(QStringLiteral("set 1212 smtp.example.com\n"
                                   "set 1004 secret\n"
                                   "page Attach file\n"
                                   "check 1077 1\n"
                                   "set 1402 5\n"
                                   "ok\n"
                                   "expectballoon 1402 Wait must be at least 10 seconds\n"
                                   "set 1402 30\n"
                                   "ok\n"),
                    [&] { result_ = runSheet(sheet); });
  EXPECT_EQ(result_, dialogs::IDOK);
  EXPECT_EQ(record.server, QStringLiteral("smtp.example.com"));
  EXPECT_EQ(record.password, QStringLiteral("secret"));
  EXPECT_TRUE(record.collect);
  EXPECT_EQ(record.collectWait, 30);
}

TEST_F(MailDialogs, CancelledMailSheetsLeaveTheirRecordsAndTheSettingsAlone) {
  emailSendStruct send;
  send.server = QStringLiteral("smtp.example.com");
  dialogs::CSendEmailPage sendSheet(send);
  driver_->playWith(QStringLiteral("set 1212 other.example.com\nshot send-email\ncancel\nsamexml\n"),
                    [&] { result_ = runSheet(sendSheet); });
  EXPECT_EQ(result_, dialogs::IDCANCEL);
  EXPECT_EQ(send.server, QStringLiteral("smtp.example.com"));
  emailReceiveStruct receive;
  dialogs::CGetEmailPage getSheet(receive, model(), {});
  driver_->playWith(QStringLiteral("set 1212 pop.example.com\npage Naming\nset 1125 .*\nshot get-email\ncancel\nsamexml\n"),
                    [&] { result_ = runSheet(getSheet); });
  EXPECT_EQ(result_, dialogs::IDCANCEL);
  EXPECT_TRUE(receive.server.isEmpty());
}

TEST_F(MailDialogs, FetchMailStoresTheGetEmailSettingsIntoTheFolder) {
  playFolderSheet(QStringLiteral("shot folder-mail\ncancel\nsamexml\n"));
  EXPECT_EQ(result_, dialogs::IDCANCEL);
  playFolderSheet(QStringLiteral("check 1227 1\n"
                                 "press 1007\n"
                                 "set 1212 pop.example.com\n"
                                 "set 1003 in\n"
                                 "set 1004 pop-secret\n"
                                 "page Naming\n"
                                 "set 1125 {.*}\n"
                                 "ok\n"
                                 "ok\n"
                                 "expectxml folder emailserver pop.example.com\n"
                                 "expectxml folder filenameregex {.*}\n"));
  EXPECT_EQ(result_, dialogs::IDOK);
  EXPECT_EQ(keptValue(firstFolder().keptAttributes, u"emailusername"), QStringLiteral("in"));
}

TEST_F(MailDialogs, TheAlertPageRefusesABadSmsNumberAndStoresAGoodOne) {
  playFolderSheet(QStringLiteral("page Alert\n"
                                 "choose 1191 Custom to\n"
                                 "set 1193 4512345678\n"
                                 "ok\n"
                                 "expectbox First character in sms number must be +\n"
                                 "set 1193 +4512345678\n"
                                 "ok\n"
                                 "expectxml folder smsalertto 4512345678\n"));
  EXPECT_EQ(result_, dialogs::IDOK);
  EXPECT_EQ(firstFolder().alerts[alertSms].options, 5U);
}

}  // namespace
