// The Fetch Mail page and the Email page's test mail against real peers and
// real files: the page stores the working copy into the folder when it is
// left (and takes it out after asking), "Open EML files" processes the
// chosen mails into the folder, a failing mailbox test is shown, and the
// test mail reaches aiosmtpd.
#include "app/CWException.h"
#include "dialogs/forms/DialogRunner.h"
#include "dialogs/mail/CFetchMailPage.h"
#include "dialogs/mail/SendTestMail.h"
#include "dialogs/presenters/ControlFields.h"
#include "dialogs/presenters/CToolTipSheetPage.h"
#include "engine/EngineServices.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "support/PeerProcess.h"
#include "support/ReceivedMail.h"
#include "support/ScriptedPrompts.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>

#include <stop_token>
#include <thread>

#include <gtest/gtest.h>

namespace {

using dialogs::CFetchMailPage;

// A two-part mail with CRLF line ends, as mail needs them. The base64 part JVBERi1maXJzdA==
// decodes to %PDF-first, which is the content looked for in the folder once the mail has been
// processed.
const QByteArray orderMail =
    "From: anna@example.com\r\nTo: in@example.com\r\nSubject: Order 1\r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
    "--b\r\nContent-Type: text/plain\r\n\r\nFirst\r\n"
    "--b\r\nContent-Type: application/pdf; name=\"a.pdf\"\r\nContent-Disposition: attachment; filename=\"a.pdf\"\r\n"
    "Content-Transfer-Encoding: base64\r\n\r\nJVBERi1maXJzdA==\r\n--b--\r\n";

// One folder, one set of engine services and scripted answers, shared by the page tests. The pages
// are locals of each test, so they are gone before the members they point to, such as the folder
// behind slot_ and the prompts.
class FetchMailPage : public testing::Test {
 protected:
  void SetUp() override {
    // The name ends in a slash, and the tests rely on it: they append a file name straight to
    // folder_.name.
    folder_.name = home_.file(QStringLiteral("in/"));
    QDir().mkpath(folder_.name);
    environment_.services = services_;
    // A plain pointer into services_, which has to stay alive as long as the environment is used.
    // The page gets the same model through pageServices().
    environment_.model = &services_->flowModel;
  }
  // Builds a fresh set of hooks for each page. They take the place of the two windows the page
  // would open: the settings sheet is filled in by editSheet(), and the file chooser answers with
  // chosenFiles_ as it stands at the moment of the call.
  dialogs::FetchMailServices pageServices() {
    dialogs::FetchMailServices s;
    s.model = &services_->flowModel;
    s.mail = environment_;
    s.runSheet = [this](dialogs::CToolTipSheetPage& sheet) { editSheet(sheet); };
    s.chooseEmlFiles = [this](const QString& start) {
      // The chooser has to open in the page's own folder.
      EXPECT_EQ(start, folder_.name);
      return chosenFiles_;
    };
    return s;
  }
  // The operator's Get Email sheet: a closed port, attachments named by the subject.
  void editSheet(dialogs::CToolTipSheetPage& sheet) {
    sheet.begin();
    sheet.setText(1212, QStringLiteral("127.0.0.1"));
    sheet.setText(1088, QStringLiteral("1"));
    sheet.setText(1003, QStringLiteral("in"));
    sheet.setText(1004, QStringLiteral("pop-secret"));
    // Going to the second page leaves the first, so its fields must be acceptable by now. A failed
    // ASSERT here returns from this helper alone; the test that pressed the button carries on.
    ASSERT_TRUE(sheet.activate(1));
    sheet.pages()[1]->setText(1125, QStringLiteral(".*"));
    ASSERT_TRUE(sheet.confirm());
  }

  // Until the page's fetch has ended and reported on the GUI thread.
  static bool fetchEnds(CFetchMailPage& page) {
    // The end of a fetch reaches the page through the event loop, and a test has no running loop.
    // Each try therefore handles the waiting events first; without that, fetchRunning() would stay
    // true until the wait gives up.
    return testsupport::eventually([&] {
      QCoreApplication::processEvents();
      return !page.fetchRunning();
    });
  }

  testsupport::ProgramFolder home_;
  std::shared_ptr<EngineServices> services_ = std::make_shared<EngineServices>();
  MailEnvironment environment_;
  FolderNode folder_;
  FolderNode* slot_ = &folder_;  // the sheet's folder slot
  testsupport::ScriptedPrompts prompts_;
  QStringList chosenFiles_;
};

TEST_F(FetchMailPage, LeavingStoresTheSettingsAndUncheckingTakesThemOutAfterAsking) {
  {
    // The first page lives in its own block, so the second one below can get the settings from
    // nowhere but the folder's kept attributes.
    CFetchMailPage page(slot_, prompts_, pageServices());
    page.onInit();
    EXPECT_FALSE(page.checked(CFetchMailPage::enableCheck));
    page.onCommand(CFetchMailPage::settingsButton);
    EXPECT_TRUE(folder_.keptAttributes.empty()) << "the sheet edits the page's copy";
    page.setChecked(CFetchMailPage::enableCheck, true);
    // Leaving the page with the box checked is the step that writes the working copy into the
    // folder. Until then the folder has no mail settings, although the sheet was closed with OK.
    ASSERT_TRUE(page.onKillActive());
  }
  ASSERT_TRUE(emailReceiveStruct::isPresentIn(folder_.keptAttributes));
  emailReceiveStruct stored;
  stored.readXML(folder_.keptAttributes);
  EXPECT_EQ(stored.server, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(stored.password, QStringLiteral("pop-secret"));
  // The password comes back whole through readXML(), but the kept attribute itself must not
  // contain it in readable form.
  EXPECT_FALSE(keptValue(folder_.keptAttributes, u"emailpasswordc2")->contains(QStringLiteral("pop-secret")));

  CFetchMailPage page(slot_, prompts_, pageServices());
  page.onInit();
  EXPECT_TRUE(page.checked(CFetchMailPage::enableCheck));
  EXPECT_EQ(page.workingCopy().userName, QStringLiteral("in"));
  page.setChecked(CFetchMailPage::enableCheck, false);
  // The answers are used up in order, one per question: the first attempt to leave gets false and
  // changes nothing, the second gets true and removes the settings.
  prompts_.yesNo = {false, true};
  EXPECT_FALSE(page.onKillActive()) << "Cancel keeps the page";
  EXPECT_TRUE(emailReceiveStruct::isPresentIn(folder_.keptAttributes));
  EXPECT_TRUE(page.onKillActive());
  EXPECT_TRUE(folder_.keptAttributes.empty());
  EXPECT_EQ(prompts_.messages.value(0), QStringLiteral("Email settings will be deleted if email is not enabled"));
}

TEST_F(FetchMailPage, AnFtpFolderCannotFetchMail) {
  folder_.settings.ftpServer = true;
  CFetchMailPage page(slot_, prompts_, pageServices());
  page.onInit();
  page.setChecked(CFetchMailPage::enableCheck, true);
  try {
    // The refusal comes as an exception, so FAIL() is reached only if the page lets itself be
    // left. The check after the block makes sure nothing was stored before the throw.
    page.onKillActive();
    FAIL() << "an FTP folder is refused";
  } catch (const CWException& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Mail function is not available for ftp folders"));
  }
  EXPECT_TRUE(folder_.keptAttributes.empty());
}

TEST_F(FetchMailPage, OpenEmlProcessesTheChosenFilesIntoTheFolderAndTestShowsAFailure) {
  CFetchMailPage page(slot_, prompts_, pageServices());
  page.onInit();
  // Runs editSheet(), which gives the page's copy a server and the naming pattern. The enable box
  // stays unchecked throughout, so both fetches below work from settings that are not switched on
  // for the folder.
  page.onCommand(CFetchMailPage::settingsButton);
  const QString chosen = home_.file(QStringLiteral("order.eml"));
  testsupport::writeFile(chosen, orderMail);
  chosenFiles_ = {chosen};
  page.onCommand(CFetchMailPage::openEmlButton);
  // The command returns while the fetch is under way. The running state lasts until the GUI thread
  // handles the report, so it can be checked here however fast the worker is.
  EXPECT_TRUE(page.fetchRunning());
  EXPECT_FALSE(page.control(CFetchMailPage::testButton).enabled) << "one fetch at a time";
  ASSERT_TRUE(fetchEnds(page));
  EXPECT_TRUE(page.control(CFetchMailPage::testButton).enabled);
  // The file takes its name from the subject, Order 1, and its ending from the attachment a.pdf.
  // The plain text part leaves no file of its own.
  EXPECT_EQ(QDir(folder_.name).entryList(QDir::Files), QStringList{QStringLiteral("Order 1.pdf")})
      << prompts_.messages.join(u'\n').toStdString();
  EXPECT_EQ(testsupport::readFile(folder_.name + QStringLiteral("Order 1.pdf")), QByteArray("%PDF-first"));
  EXPECT_TRUE(prompts_.messages.isEmpty());
  page.onCommand(CFetchMailPage::testButton);
  EXPECT_TRUE(prompts_.messages.isEmpty()) << "the test runs on the page's thread, not the GUI's";
  ASSERT_TRUE(fetchEnds(page));
  // The message appears once the events have been handled in fetchEnds(), which is why the list
  // was still empty right after the button.
  ASSERT_EQ(prompts_.messages.size(), 1) << "nothing listens on port 1";
  EXPECT_TRUE(folder_.keptAttributes.empty()) << "the tests use the page's copy";
}

// Counts the windows it is asked to run and cancels each.
class CountingRunner final : public dialogs::DialogRunner {
 public:
  // Returns at once without showing the window, so a test can tell from the count whether a wait
  // was opened at all.
  int run(QDialog&) override {
    ++runs;
    return dialogs::IDCANCEL;
  }
  int runs = 0;
};

TEST(SendTestMail, ReachesTheSmtpServerOrSaysWhyNot) {
  testsupport::ProgramFolder home;
  const QString out = home.file(QStringLiteral("out"));
  QDir().mkpath(out);
  testsupport::PeerProcess smtp(QStringLiteral("smtp_peer.py"),
                                {QStringLiteral("--out"), out, QStringLiteral("--mechanisms"), {}});
  emailSendStruct record;
  record.server = QStringLiteral("127.0.0.1");
  record.port = std::uint16_t(smtp.port());
  record.from = QStringLiteral("vandrel@example.com");
  record.to = QStringLiteral("anna");
  record.subject = QStringLiteral("Proof");
  record.text = QStringLiteral("The proof is ready");
  record.attach = true;
  MailEnvironment environment;
  testsupport::ScriptedPrompts prompts;
  CountingRunner runner;
  // The address anna has no domain and is refused before the runner or the server is involved. The
  // one message is the whole outcome.
  EXPECT_FALSE(dialogs::runTestMail(record, environment, runner, prompts, nullptr));
  EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("Please enter a valid email address in to field for this test")});
  EXPECT_EQ(runner.runs, 0) << "a refused address opens no wait";
  record.to = QStringLiteral("anna@example.com");
  // Calls the send directly, since the counting runner would cancel a wait window. A default
  // stop_token has no source behind it, so this send can't be stopped.
  const QString failure = dialogs::sendTestMail(record, environment, std::stop_token{});
  ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
  // The peer writes the file in its own process, so it may appear a little after the send has
  // returned.
  ASSERT_TRUE(testsupport::eventually([&] { return QFile::exists(out + QStringLiteral("/1.eml")); }, 10'000));
  const QString mail = testsupport::readableMailText(out + QStringLiteral("/1.eml"));
  EXPECT_TRUE(mail.contains(QStringLiteral("Vandrel test email sent : "))) << mail.toStdString();
  EXPECT_TRUE(mail.contains(QStringLiteral("The proof is ready")));
  // One call must deliver one mail; a second file would mean it was sent twice.
  EXPECT_FALSE(QDir(out).entryList({QStringLiteral("2.eml")}, QDir::Files).size());
}

// A server that accepts and never answers: the stop ends the send's wait.
TEST(SendTestMail, AStopEndsTheWaitOnASilentServer) {
  testsupport::PeerProcess silent(QStringLiteral("mail_fault_peer.py"),
                                  {QStringLiteral("--protocol"), QStringLiteral("smtp"), QStringLiteral("--fault"),
                                   QStringLiteral("silent")});
  emailSendStruct record;
  record.server = QStringLiteral("127.0.0.1");
  record.port = std::uint16_t(silent.port());
  record.to = QStringLiteral("anna@example.com");
  MailEnvironment environment;
  std::stop_source stop;
  QString failure;
  // The send blocks, so it runs on its own thread and writes its result into failure by reference.
  std::jthread send([&] { failure = dialogs::sendTestMail(record, environment, stop.get_token()); });
  // Waits until the peer has taken the connection. A stop requested earlier could end the send
  // before it ever waited for an answer, and the test would prove nothing about the silent server.
  ASSERT_TRUE(testsupport::eventually([&] { return silent.output().contains(QStringLiteral("ACCEPTED")); }, 10'000));
  stop.request_stop();
  // The join has to come before failure is read, because the other thread writes it without a
  // lock.
  send.join();
  EXPECT_FALSE(failure.isEmpty()) << "an aborted send says why it did not go";
}

}  // namespace
