// The mail sheets, and the Fetch Mail and Alert pages of the window's
// folder options sheet, over the real engine, filled and confirmed by the
// GUI driver: the refusals show at their controls, OK stores into the
// folder and Vandrel.XML, Cancel changes nothing, Open EML files processes
// real mails into the folder, and the sheets' pictures are taken.
#include "GuiDriver.h"
#include "WaitWindowWatch.h"

#include "controls/DiagramItems.h"
#include "dialogs/forms/SheetForm.h"
#include "dialogs/mail/CGetEmailPage.h"
#include "dialogs/mail/CSendEmailPage.h"
#include "dialogs/presenters/CToolTipSheetPage.h"
#include "gui/flowview/CFlowView.h"
#include "gui/shared/FrameBackend.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/settings/MailSettings.h"
#include "model/settings/RootSettings.h"
#include "platform/IniProfile.h"
#include "support/PeerProcess.h"
#include "support/QuorvaneFake.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Plays scripts of control numbers against dialogs over a demo home, then compares the record, the
// model's folder or the settings file with what was typed. The fixture's tests each get their own
// home and driver from SetUp. A sheet is either run directly on a local record through runSheet,
// or reached from the first folder's diagram box through playFolderSheet. The SMS test stands
// outside the fixture, since it writes its own Vandrel.XML and the gateway's host and port before
// it creates the driver.
class MailDialogs : public testing::Test {
 protected:
  void SetUp() override {
    driver_ = std::make_unique<guitest::GuiDriver>(guitest::demoHome(folder_), QStringLiteral("demo/In"));
    // A fatal failure here makes GoogleTest skip the test body, so the bodies may use the model
    // and the frame without checking again.
    ASSERT_TRUE(driver_->waitUntilLoaded());
  }
  FlowModel& model() { return *driver_->backend().flowModel(); }
  // The model must hold at least one folder, as front() on an empty list is undefined.
  FolderNode& firstFolder() { return *model().folders().front(); }
  int runSheet(dialogs::CToolTipSheetPage& sheet) {
    return dialogs::runSheet(sheet, *driver_, driver_->prompts(), &driver_->frame());
  }
  // The window's folder options sheet of the first folder's box.
  void playFolderSheet(const QString& script) {
    const controls::DiagramBox* box = driver_->frame().flowView().boxOf(&firstFolder());
    ASSERT_TRUE(box);
    // The menu is asked for at the middle of the box, so the script does not depend on where the
    // layout puts the folder.
    const QPointF at = box->bounds().center();
    // The script is appended after both arg() calls, so a % in it is not taken for a place marker.
    driver_->play(QStringLiteral("diagrammenu %1 %2 32841\n").arg(at.x()).arg(at.y()) + script);
  }

  // Declared before the driver, so it is destroyed after it: the window is gone before its home
  // folder is removed.
  QTemporaryDir folder_;
  std::unique_ptr<guitest::GuiDriver> driver_;
  int result_ = 0;
};

TEST_F(MailDialogs, SendEmailRefusesAShortWaitAtItsFieldAndStoresOnOk) {
  emailSendStruct record;
  dialogs::CSendEmailPage sheet(record);
  // The first ok is refused because 5 is below the ten seconds, and the sheet has to stay open for
  // the rest of the script. The second ok, with 30, ends it.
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
  // 30 comes from the second try; the refused 5 must not be left in the record.
  EXPECT_EQ(record.collectWait, 30);
}

TEST_F(MailDialogs, CancelledMailSheetsLeaveTheirRecordsAndTheSettingsAlone) {
  emailSendStruct send;
  send.server = QStringLiteral("smtp.example.com");
  dialogs::CSendEmailPage sendSheet(send);
  // The samexml step comes after cancel, so it also covers what closing the sheet might have
  // written.
  driver_->playWith(QStringLiteral("set 1212 other.example.com\nshot send-email\ncancel\nsamexml\n"),
                    [&] { result_ = runSheet(sendSheet); });
  EXPECT_EQ(result_, dialogs::IDCANCEL);
  // The typed other.example.com stayed in the sheet's control and did not reach the record.
  EXPECT_EQ(send.server, QStringLiteral("smtp.example.com"));
  emailReceiveStruct receive;
  dialogs::CGetEmailPage getSheet(receive, model(), {});
  driver_->playWith(QStringLiteral("set 1212 pop.example.com\npage Naming\nset 1125 .*\nshot get-email\ncancel\nsamexml\n"),
                    [&] { result_ = runSheet(getSheet); });
  EXPECT_EQ(result_, dialogs::IDCANCEL);
  // The record began empty, so a server name here could only have come from the cancelled sheet.
  EXPECT_TRUE(receive.server.isEmpty());
}

TEST_F(MailDialogs, FetchMailStoresTheGetEmailSettingsIntoTheFolder) {
  playFolderSheet(QStringLiteral("page Fetch Mail\ncheck 1227 1\ncancel\nsamexml\n"));
  // Looks at the folder in memory, where samexml in the script looks at the settings file: a
  // cancelled page must change neither.
  EXPECT_FALSE(emailReceiveStruct::isPresentIn(firstFolder().keptAttributes)) << "Cancel on the page stores nothing";
  // Button 1007 opens the get-email sheet above the folder sheet, so two oks are needed: the first
  // closes the upper sheet, the second the folder's. The expectxml steps follow both.
  playFolderSheet(QStringLiteral("page Fetch Mail\n"
                                 "check 1227 1\n"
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
  // The user name is checked in the model, the server and the expression in the XML, so both
  // places are covered.
  EXPECT_EQ(keptValue(firstFolder().keptAttributes, u"emailusername"), QStringLiteral("in"));
}

TEST_F(MailDialogs, TheMetaDataRulesAreEditedInTheirCells) {
  // The new rule is row 0 of the table, the same 0 as in the meta0 attribute names. Cell 0 1 takes
  // the expression and cell 0 2 the target, where the choice Body is stored as field 4.
  playFolderSheet(QStringLiteral("page Fetch Mail\n"
                                 "check 1227 1\n"
                                 "press 1007\n"
                                 "set 1212 127.0.0.1\n"
                                 "page Naming\n"
                                 "set 1125 .*\n"
                                 "page Meta Data\n"
                                 "press 1296\n"
                                 "setcell 1027 0 1 Job {.*}\n"
                                 "choosecell 1027 0 2 Body\n"
                                 "shot mail-meta-data\n"
                                 "ok\n"
                                 "ok\n"
                                 "expectxml folder meta0id 100\n"
                                 "expectxml folder meta0regex Job {.*}\n"
                                 "expectxml folder meta0field 4\n"));
}

TEST_F(MailDialogs, OpenEmlFilesProcessesTheChosenMailsIntoTheFolder) {
  const QString mails = QDir(folder_.path()).filePath(QStringLiteral("mails"));
  ASSERT_TRUE(QDir().mkpath(mails));
  const QStringList chosen = {mails + QStringLiteral("/one.eml"), mails + QStringLiteral("/two.eml")};
  for (int i = 0; i < 2; ++i) {
    // Both attachments are called a.pdf and only the subjects differ, so the two mails would
    // collide if the files were named after the attachment.
    testsupport::writeFile(chosen[i], QByteArray("From: anna@example.com\r\nSubject: Order ") + QByteArray::number(i + 1) +
                                          "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                                          "--b\r\nContent-Type: application/pdf; name=\"a.pdf\"\r\n"
                                          "Content-Disposition: attachment; filename=\"a.pdf\"\r\n"
                                          "Content-Transfer-Encoding: base64\r\n\r\nJVBERi1maXJzdA==\r\n--b--\r\n");
  }
  // The answer to the file prompt is queued before the button is pressed. It is one answer with
  // both paths, separated by a line break.
  driver_->prompts().answers.push_back(chosen.join(u'\n'));
  // The ok closes the get-email sheet, 1008 then processes the mails, and cancel leaves the folder
  // sheet. The files must be there despite that cancel.
  playFolderSheet(QStringLiteral("page Fetch Mail\n"
                                 "check 1227 1\n"
                                 "press 1007\n"
                                 "set 1212 127.0.0.1\n"
                                 "page Naming\n"
                                 "set 1125 .*\n"
                                 "ok\n"
                                 "press 1008\n"
                                 "cancel\n"));
  const QDir in(firstFolder().path());
  // The expression .* takes the whole subject, so the mail with the subject Order 1 gives Order
  // 1.pdf. QDir lists by name, which makes the order of the two certain. On a failure the recorded
  // messages are printed.
  EXPECT_EQ(in.entryList({QStringLiteral("*.pdf")}, QDir::Files), QStringList({"Order 1.pdf", "Order 2.pdf"}))
      << driver_->prompts().messages.join(u'\n').toStdString();
  // The attachment must arrive decoded from base64, as ten plain bytes.
  EXPECT_EQ(testsupport::readFile(in.filePath(QStringLiteral("Order 2.pdf"))), QByteArray("%PDF-first"));
}

TEST_F(MailDialogs, TheAlertPageRefusesABadSmsNumberAndStoresAGoodOne) {
  // The gateway's user name and password are set in the live settings before the sheet is opened.
  RootSettings& settings = *driver_->backend().rootSettings();
  settings.alertsmsusername = QStringLiteral("gateway");
  settings.alertsmspassword = QStringLiteral("secret");
  // The first ok brings up the message box and leaves the sheet open for a second try. The plus
  // sign is demanded on entry but not stored: +4512345678 becomes 4512345678 in the XML.
  playFolderSheet(QStringLiteral("page Alert\n"
                                 "choose 1191 Custom to\n"
                                 "set 1193 4512345678\n"
                                 "ok\n"
                                 "expectbox First character in sms number must be +\n"
                                 "set 1193 +4512345678\n"
                                 "ok\n"
                                 "expectxml folder smsalertto 4512345678\n"));
  // This value is also the yardstick for the cancelled run below.
  EXPECT_EQ(firstFolder().alerts[alertSms].options, 5U);
  playFolderSheet(QStringLiteral("page Alert\nchoose 1191 Custom text\ncancel\nsamexml\n"));
  EXPECT_EQ(firstFolder().alerts[alertSms].options, 5U) << "Cancel on the page stores nothing";
}

// The Alert page's SMS Test sends through the gateway under a wait window:
// while a gateway that accepts and never answers holds the send, the
// windows keep answering, and Cancel ends the wait at once (the gateway's
// time-out is twenty seconds) and shows nothing.
TEST(MailDialogsSms, TheAlertPagesSmsTestWaitsUnderAWindowWhoseCancelEndsTheWait) {
  // The two peers are declared before the driver, so they are still running when it is destroyed.
  testsupport::FakeService quorvane;
  testsupport::PeerProcess silent(QStringLiteral("mail_fault_peer.py"),
                                  {QStringLiteral("--protocol"), QStringLiteral("smtp"), QStringLiteral("--fault"),
                                   QStringLiteral("silent")});
  QTemporaryDir folder;
  const QString home = guitest::demoHome(folder);
  testsupport::QuorvaneFlowSettings flow;
  flow.port = quorvane.port();
  flow.definition = "<template name=\"All files\" id=\"1\" extension=\"*.*\" nopccheck=\"1\" pnall=\"1\"/>";
  // Replaces the demo home's settings file, which has to happen before the driver loads it.
  testsupport::writeFile(QDir(home).filePath(QStringLiteral("Vandrel.XML")), testsupport::quorvaneSettingsFile(home, flow));
  platform::IniProfile ini(QDir(home).filePath(QStringLiteral("Vandrel.ini")));
  ini.writeString(QStringLiteral("Settings"), QStringLiteral("smsgatewayhost"), QStringLiteral("127.0.0.1"));
  ini.writeInt(QStringLiteral("Settings"), QStringLiteral("smsgatewayport"), silent.port());
  guitest::GuiDriver driver(home, QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  RootSettings& settings = *driver.backend().rootSettings();
  settings.alertsmsusername = QStringLiteral("gateway");
  settings.alertsmspassword = QStringLiteral("secret");
  FolderNode& first = *driver.backend().flowModel()->folders().front();
  const controls::DiagramBox* box = driver.frame().flowView().boxOf(&first);
  ASSERT_TRUE(box);
  // Cancel may only be played once the gateway has taken the connection; earlier it would not
  // interrupt a send that is under way.
  driver.addCondition(QStringLiteral("accepted"), [&silent] { return silent.output().contains(QStringLiteral("ACCEPTED")); });
  const guitest::WaitWindowWatch watch(QStringLiteral("Test SMS"));
  // More than ten turns of the event loop must pass under the wait window before the script goes
  // on, which a blocked window could not deliver.
  driver.addCondition(QStringLiteral("answered"), [&watch] { return watch.turns() > 10; });
  QElapsedTimer waited;
  waited.start();
  // The first cancel ends the wait window, the second the folder sheet beneath it. The number is
  // shown without its plus sign, as it is stored.
  driver.play(QStringLiteral("diagrammenu %1 %2 32841\n"
                             "page Alert\n"
                             "choose 1191 Custom to\n"
                             "set 1193 +4512345678\n"
                             "press 1278\n"
                             "expectcaption Test SMS\n"
                             "waittext 1000 Sending the SMS to 4512345678\n"
                             "waitfor accepted\n"
                             "waitfor answered\n"
                             "shot wait-alert-sms\n"
                             "cancel\n"
                             "cancel\n")
                  .arg(box->bounds().center().x())
                  .arg(box->bounds().center().y()));
  // Fifteen seconds is below the gateway's time-out of twenty, so a wait that ran to its time-out
  // fails here. The clock also covers opening the sheet.
  EXPECT_LT(waited.elapsed(), 15'000) << "Cancel ends the wait";
  EXPECT_GT(watch.turns(), 0) << "the event loop ran while the send waited";
  EXPECT_TRUE(driver.prompts().messages.isEmpty()) << driver.prompts().messages.join(u'\n').toStdString();
}

}  // namespace
