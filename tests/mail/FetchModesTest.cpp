// The fetch worker in the modes of a mail folder's dialog buttons, on a
// seeded Dovecot mailbox while processing is stopped: "Test" writes what the
// worker would write, "Test eml" keeps each mail whole, "Open EML files"
// reads chosen files instead of the server; none takes a mail off the
// server, and a failure comes back to the dialog instead of the folder.
#include "MailFixtures.h"
#include "SeededMailbox.h"

#include "app/cipher/PasswordCipher.h"
#include "engine/EngineServices.h"
#include "mail/CFetchEmail.h"
#include "model/flow/FolderNode.h"
#include "platform/GuiChannel.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using testsupport::filesIn;

const QList<QByteArray> seededMails{mailtest::mailWith("Order 1", "First", {{"a.pdf", "%PDF-first"}}),
                              mailtest::mailWith("Order 2", "Second", {{"b.pdf", "%PDF-second"}})};

class FetchModes : public testing::Test {
 protected:
  void SetUp() override {
    mailbox_.start(seededMails);
    environment_.services = services_;
    environment_.model = &services_->flowModel;
    environment_.security = mailbox_.security();
    folder_.name = home_.file(QStringLiteral("in"));
    QDir().mkpath(folder_.name);
    useMailbox(mailtest::password);
  }
  // The folder fetches the mailbox with `password`, each attachment named by the subject.
  void useMailbox(const QString& password) {
    folder_.keptAttributes = {{QStringLiteral("emailget"), QStringLiteral("1")},
                              {QStringLiteral("emailserver"), QStringLiteral("127.0.0.1")},
                              {QStringLiteral("emailport"), QString::number(mailbox_.tlsPort())},
                              {QStringLiteral("emailssl"), QStringLiteral("1")},
                              {QStringLiteral("emailusername"), mailtest::user},
                              {QStringLiteral("emailpasswordc2"), encodePassword(password)},
                              {QStringLiteral("emailtimestamp"), QStringLiteral("mail_%H%M%S")},
                              {QStringLiteral("filenameregex"), QStringLiteral(".*")},
                              {QStringLiteral("filenamefield"), QStringLiteral("0")}};
  }
  // The chosen .eml files of "Open EML files".
  QStringList emlFiles() const {
    QStringList files;
    for (qsizetype i = 0; i < seededMails.size(); ++i) {
      files << home_.file(QStringLiteral("chosen%1.eml").arg(i));
      testsupport::writeFile(files.back(), seededMails[i]);
    }
    return files;
  }

  testsupport::ProgramFolder home_;
  mailtest::SeededMailbox mailbox_;
  std::shared_ptr<EngineServices> services_ = std::make_shared<EngineServices>();
  MailEnvironment environment_;
  FolderNode folder_;
};

struct ModeCase {
  FetchMode mode;
  const char* written;  // the folder's files, as a pattern
};

TEST_F(FetchModes, EachButtonWritesItsFilesAndLeavesTheMailsOnTheServer) {
  const ModeCase cases[] = {
      {FetchMode::test, "^Order 1\\.pdf,Order 2\\.pdf$"},
      {FetchMode::testEml, "^mail_\\d{6}\\.eml,mail_\\d{6}\\.eml$"},
      {FetchMode::openEml, "^Order 1\\.pdf,Order 2\\.pdf$"},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(int(c.mode));
    for (const QString& name : filesIn(folder_.name)) QFile::remove(folder_.name + u'/' + name);
    CFetchEmail dialog(folder_, environment_, FetchUse::dialog);
    EXPECT_EQ(dialog.test(c.mode, c.mode == FetchMode::openEml ? emlFiles() : QStringList{}), QString());
    const QStringList written = filesIn(folder_.name);
    EXPECT_TRUE(QRegularExpression(QLatin1String(c.written)).match(written.join(u',')).hasMatch())
        << written.join(u',').toStdString();
    if (c.mode == FetchMode::testEml) {
      for (const QString& name : written) {
        EXPECT_TRUE(testsupport::readFile(folder_.name + u'/' + name).contains("Subject: Order ")) << name.toStdString();
      }
    } else {
      EXPECT_EQ(testsupport::readFile(folder_.name + QStringLiteral("/Order 2.pdf")), QByteArray("%PDF-second"));
    }
    EXPECT_EQ(mailbox_.mailsOnServer(), 2);
  }
}

TEST_F(FetchModes, AFailureIsToldToTheDialogAndNotToTheFolder) {
  useMailbox(QStringLiteral("wrong"));
  CFetchEmail dialog(folder_, environment_, FetchUse::dialog);
  EXPECT_FALSE(dialog.test(FetchMode::test).isEmpty());
  const QString missing = home_.file(QStringLiteral("gone.eml"));
  // No server is asked for chosen files: the wrong password does not matter.
  EXPECT_TRUE(dialog.test(FetchMode::openEml, {missing}).startsWith(QStringLiteral("pop3 Could not open ") + missing));
  EXPECT_EQ(folder_.errorType.load(), 0);
  EXPECT_TRUE(filesIn(folder_.name).isEmpty());
  EXPECT_EQ(mailbox_.mailsOnServer(), 2);
}

// The worker's own check shows its display record in the monitor list while
// the mails come down ("Email (server) i/n") and takes the row away after.
TEST_F(FetchModes, TheWorkersCheckShowsARowWhileMailsComeDown) {
  const testsupport::InstalledGuiRecorder recorder;
  testsupport::RecordingGuiChannel& gui = recorder.channel();
  environment_.runState->processingRunning = true;
  CFetchEmail worker(folder_, environment_);
  worker.check();
  environment_.runState->processingRunning = false;
  std::uint64_t shown = 0;
  QStringList codes;
  for (const auto& message : gui.messages()) {
    if (message.code == platform::GuiMessage::addFile) {
      codes << QStringLiteral("add");
      shown = message.object.fileId();
      if (message.object.published()) {
        EXPECT_TRUE(message.object.published()->status()->projectCode.startsWith(QStringLiteral("Email (127.0.0.1) ")));
      }
    } else if (message.code == platform::GuiMessage::removeRow && message.object.fileId() == shown) {
      codes << QStringLiteral("remove");
    }
  }
  EXPECT_EQ(codes, (QStringList{QStringLiteral("add"), QStringLiteral("remove")}));
  EXPECT_NE(shown, 0u);
}

}  // namespace
