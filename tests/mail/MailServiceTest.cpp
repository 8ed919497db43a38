// The mail workers in the real program in service mode, against aiosmtpd and
// dovecot on 127.0.0.1: Move/Copy actions mail their files first (collected
// files in one mail), wrong recipients retry, folder alerts arrive as mail,
// and mail folders fetch their mailboxes into files.
#include "MailFixtures.h"
#include "MailPeers.h"
#include "SeededMailbox.h"
#include "actions/ServiceHome.h"

#include "app/cipher/Md5Crc.h"
#include "app/cipher/PasswordCipher.h"
#include "support/PeerProcess.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using actiontest::CheckCase;
using actiontest::ServiceHome;
using testsupport::eventually;
using testsupport::filesIn;
using testsupport::PeerProcess;
using testsupport::VandrelProcess;

using testsupport::serviceArguments;

// aiosmtpd storing every mail it accepts in `folder` as <n>.eml.
std::unique_ptr<PeerProcess> startSmtp(const QString& folder) {
  QDir().mkpath(folder);
  return std::make_unique<PeerProcess>(QStringLiteral("smtp_peer.py"),
                                       QStringList{QStringLiteral("--out"), folder, QStringLiteral("--mechanisms"), {}});
}

QStringList mailsIn(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
}

QByteArray mailAction(const QByteArray& port, const QByteArray& extra) {
  return "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\" enableemail=\"1\" "
         "emailserver=\"127.0.0.1\" emailport=\"" + port + "\" emailfrom=\"vandrel@example.com\" " + extra + "/>";
}

// Every file below `folder`, relative to it.
QStringList filesBelow(const QString& folder) {
  QStringList found;
  QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) found << QDir(folder).relativeFilePath(it.next());
  return found;
}

TEST(MailService, CollectedFilesGoInOneMailAndMoveOn) {
  ServiceHome home;
  const QString received = home.path(QStringLiteral("smtp"));
  const auto smtp = startSmtp(received);
  const QByteArray port = QByteArray::number(smtp->port());
  // Like files: the same name before the extension.
  const CheckCase collect{"Collect", "extension=\"*.PDF;*.TXT;*.JPG\" nopccheck=\"1\" pnall=\"1\"", "",
                          mailAction(port, "emailto=\"proofs@example.com\" emailsubject=\"Proof $filename\" "
                                           "emailtext=\"key=$md5(abc)\" emailattach=\"1\" enableemailcollectfiles=\"1\" "
                                           "emailcollectfiles=\"3\" emailcollectwait=\"2\""),
                          {}};
  home.writeSettings({&collect});
  VandrelProcess vandrel(home.folder(), serviceArguments);
  const char* const names[] = {"job.pdf", "job.txt", "job.jpg"};
  for (const char* name : names) home.drop(QLatin1String(name), QByteArray("content of ") + name, "Collect");
  ASSERT_TRUE(eventually([&] { return filesIn(home.path(QStringLiteral("out"))).size() == 3; }, 60'000))
      << home.trace().toStdString();
  const QStringList mails = mailsIn(received);
  ASSERT_EQ(mails.size(), 1) << home.trace().toStdString();
  const QByteArray mail = testsupport::readFile(received + u'/' + mails.first());
  for (const char* name : names) {
    EXPECT_TRUE(mail.contains(QByteArray("filename=\"") + name + '"')) << name;
    EXPECT_TRUE(mail.contains((QByteArray("content of ") + name).toBase64())) << name;
  }
  // The subject with the file's variables, the text with the md5 expanded.
  EXPECT_TRUE(mail.contains("Subject: =?iso-8859-1?Q?Proof=20job.")) << mail.constData();
  EXPECT_TRUE(mail.contains(md5OfString(QStringLiteral("abc")).toLatin1())) << mail.constData();
  EXPECT_TRUE(testsupport::readFile(home.path(QStringLiteral("Mail.log"))).contains("Sent email to proofs@example.com"));
  ServiceHome::stop(vandrel);
}

TEST(MailService, AWrongAddressOrMailIdSendsTheFileToRetry) {
  ServiceHome home;
  const QString received = home.path(QStringLiteral("smtp"));
  const auto smtp = startSmtp(received);
  const QByteArray port = QByteArray::number(smtp->port());
  const CheckCase address{"Address", actiontest::noProjectCode, "",
                          mailAction(port, "emailto=\"nobody\" emailsubject=\"s\""), {}};
  const CheckCase mailId{"MailId", actiontest::noProjectCode, "", mailAction(port, "emailto=\"17\" emailsubject=\"s\""),
                         {}};
  home.writeSettings({&address, &mailId}, "retrytime=\"300\" minretries=\"100\"");
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop(QStringLiteral("address.pdf"), "%PDF-1", "Address");
  home.drop(QStringLiteral("id.pdf"), "%PDF-2", "MailId");
  const QString badAddress = QStringLiteral("address.pdf error : Illegal email address nobody");
  const QString badId = QStringLiteral(
      "id.pdf error : Cannot send mail ID 17 not stored for this itemcode (id.pdf) projectcode () combination (0)");
  // Each failure comes back after the retry time: the files are retried, not failed.
  ASSERT_TRUE(eventually([&] { return home.trace().count(badAddress) >= 2 && home.trace().count(badId) >= 2; }, 60'000))
      << home.trace().toStdString();
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("out"))).isEmpty());
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("fail"))).isEmpty());
  EXPECT_TRUE(mailsIn(received).isEmpty());
  ServiceHome::stop(vandrel);
}

// The configured text, or without one a text that says what happened; the
// user log says when an alert was raised.
TEST(MailService, AFolderAlertArrivesAsMail) {
  for (const auto& [text, expected] :
       {std::pair<QByteArray, QString>{"emailtext=\"A folder needs you at $path\"", QStringLiteral("A folder needs you at %1")},
        std::pair<QByteArray, QString>{"", QStringLiteral("(%1) is in error since ")}}) {
    ServiceHome home;
    const QString received = home.path(QStringLiteral("smtp"));
    const auto smtp = startSmtp(received);
    // A mail folder whose server does not answer goes into error at once.
    const CheckCase broken{"Broken", actiontest::noProjectCode,
                           "emailget=\"1\" emailserver=\"127.0.0.1\" emailport=\"1\" emailusername=\"u\" emailpasswordc2=\"" +
                               encodePassword(QStringLiteral("p")).toLatin1() +
                               "\" emailalertoptions=\"13\" emailalertto=\"ops@example.com\" emailalertdelay=\"0\"",
                           "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\"/>", {}};
    home.writeSettings({&broken}, "mailpollinterval=\"500\" enableemail=\"1\" emailserver=\"127.0.0.1\" emailport=\"" +
                                      QByteArray::number(smtp->port()) +
                                      "\" emailfrom=\"vandrel@example.com\" emailsubject=\"Vandrel alert\" " + text);
    VandrelProcess vandrel(home.folder(), serviceArguments);
    ASSERT_TRUE(eventually([&] { return !mailsIn(received).isEmpty(); }, 60'000)) << home.trace().toStdString();
    const QString folder = home.path(QStringLiteral("in-Broken/"));
    const QString mail = QString::fromLatin1(testsupport::readFile(received + u'/' + mailsIn(received).first()));
    EXPECT_TRUE(mail.contains(QStringLiteral("Subject: =?iso-8859-1?Q?Vandrel=20alert?="))) << mail.toStdString();
    // The text with its soft line breaks joined.
    EXPECT_TRUE(QString(mail).remove(QStringLiteral("=\r\n")).contains(expected.arg(folder))) << mail.toStdString();
    EXPECT_TRUE(testsupport::readFile(received + QStringLiteral("/1.json")).contains("ops@example.com"));
    EXPECT_TRUE(home.userLog().contains(QStringLiteral("Folder alert email raised for ") + folder)) << home.userLog().toStdString();
    ServiceHome::stop(vandrel);
  }
}

TEST(MailService, AServiceLogsItsFirstSoundAlertOnlyAndPlaysNone) {
  ServiceHome home;
  // The folder's error goes on; its sound repeats every second.
  const CheckCase broken{"Broken", actiontest::noProjectCode,
                         "emailget=\"1\" emailserver=\"127.0.0.1\" emailport=\"1\" emailusername=\"u\" emailpasswordc2=\"" +
                             encodePassword(QStringLiteral("p")).toLatin1() +
                             "\" soundalertoptions=\"9\" soundalerttext=\"/sounds/bell.wav\" soundalertdelay=\"1\"",
                         "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\"/>", {}};
  home.writeSettings({&broken}, "mailpollinterval=\"500\"");
  VandrelProcess vandrel(home.folder(), serviceArguments);
  ASSERT_TRUE(eventually([&] { return home.trace().count(QStringLiteral("folderAlertStruct::raise sound /sounds/bell.wav")) >= 3; },
                         60'000))
      << home.trace().toStdString();
  EXPECT_EQ(home.userLog().count(QStringLiteral("Sound alert /sounds/bell.wav is not played: a service has no sound output")), 1)
      << home.userLog().toStdString();
  ServiceHome::stop(vandrel);
}

// Mail folders on a seeded Dovecot mailbox.
class FetchService : public testing::Test {
 protected:
  void startDovecot(const QList<QByteArray>& mails) {
    mailbox_.start(mails);
    testsupport::writeFile(home_.path(QStringLiteral("Vandrel.ini")),
                           "[Settings]\nmailcafile=" + mailbox_.cert().toUtf8() + "\n");
  }
  // The folder attributes of a mail folder on this mailbox.
  QByteArray mailFolder(const QByteArray& extra) const {
    return "emailget=\"1\" emailserver=\"127.0.0.1\" emailport=\"" + QByteArray::number(mailbox_.tlsPort()) +
           "\" emailssl=\"1\" emailusername=\"" + mailtest::user.toLatin1() + "\" emailpasswordc2=\"" +
           encodePassword(mailtest::password).toLatin1() + "\" emailseparator=\"-\" " + extra;
  }
  int mailsOnServer() const { return mailbox_.mailsOnServer(); }

  ServiceHome home_;
  mailtest::SeededMailbox mailbox_;
};

TEST_F(FetchService, MailsAreNamedByRuleAndCounterWithMetadataAndBackupThenLeaveTheServer) {
  startDovecot({mailtest::mailWith("Order 4711", "Two proofs", {{"front.pdf", "%PDF-front"}, {"back.pdf", "%PDF-back"}}),
                mailtest::mailWith("Hello", "One proof", {{"single.pdf", "%PDF-single"}})});
  QDir().mkpath(home_.path(QStringLiteral("mailbackup")));
  // The filename rule takes the order number from the subject; the metadata
  // gets the subject and the sender.
  const CheckCase fetch{"Fetch", actiontest::noProjectCode,
                        mailFolder("filenameid=\"0\" filenameregex=\"Order {\\d+}\" filenamefield=\"0\" metalen=\"2\" "
                                   "meta0id=\"90\" meta0regex=\".*\" meta0field=\"0\" meta1id=\"91\" "
                                   "meta1regex=\"{[a-z]+}@\" meta1field=\"1\" emailenablebackup=\"1\" "
                                   "emailbackupfolderid=\"5\" emailbackuptimestamp=\"backup_%H%M%S_$subject\""),
                        "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\"/>", {}};
  home_.writeSettings({&fetch}, "mailpollinterval=\"500\"",
                      "<folder id=\"5\" name=\"" + home_.path(QStringLiteral("mailbackup/")).toUtf8() + "\"/>\n");
  VandrelProcess vandrel(home_.folder(), serviceArguments);
  const QString out = home_.path(QStringLiteral("out"));
  ASSERT_TRUE(eventually([&] { return filesIn(out).size() == 3; }, 60'000)) << home_.trace().toStdString();
  QStringList delivered = filesIn(out);
  delivered.sort();
  EXPECT_EQ(delivered.mid(1), (QStringList{QStringLiteral("4711-000.pdf"), QStringLiteral("4711-001.pdf")}));
  // The mail the rule does not match is named by its time stamp.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d_\\d\\d_\\d\\d_\\d\\d\\.pdf$")).match(delivered.first()).hasMatch())
      << delivered.first().toStdString();
  EXPECT_EQ(testsupport::readFile(out + QStringLiteral("/4711-001.pdf")), QByteArray("%PDF-back"));
  // The import XML of the first mail.
  const QStringList xml = filesBelow(home_.folder()).filter(QStringLiteral("4711.xml"));
  ASSERT_EQ(xml.size(), 1) << filesBelow(home_.folder()).join(u',').toStdString();
  const QByteArray document = testsupport::readFile(home_.path(xml.first()));
  EXPECT_TRUE(document.contains("<item_property item_property_id=\"90\" data=\"Order 4711\"/>\r\n")) << document.constData();
  EXPECT_TRUE(document.contains("<item_property item_property_id=\"91\" data=\"anna\"/>\r\n")) << document.constData();
  // Both mails backed up whole, named by the backup time stamp.
  const QStringList backups = filesIn(home_.path(QStringLiteral("mailbackup")));
  EXPECT_EQ(backups.size(), 2) << backups.join(u',').toStdString();
  EXPECT_EQ(backups.filter(QRegularExpression(QStringLiteral("^backup_\\d{6}_(Order 4711|Hello)\\.eml$"))).size(), 2);
  EXPECT_TRUE(eventually([&] { return mailsOnServer() == 0; }, 10'000));
  ServiceHome::stop(vandrel);
}

TEST_F(FetchService, AttachmentsGoIntoASubfolderAndAHostileNameIsRefused) {
  startDovecot({mailtest::mailWith("Job 12", "Proof text", {{"report.pdf", "%PDF-report"}, {"../../evil.pdf", "%PDF-evil"}})});
  QDir().mkpath(home_.path(QStringLiteral("attach")));
  const CheckCase fetch{"Fetch", actiontest::noProjectCode,
                        mailFolder("filenameid=\"0\" filenameregex=\"Job {\\d+}\" filenamefield=\"0\" "
                                   "folderappend=\"_sub\" emailenableattachmentsfolder=\"1\" attachmentsfolderid=\"5\""),
                        "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\"/>", {}};
  home_.writeSettings({&fetch}, "mailpollinterval=\"500\"",
                      "<folder id=\"5\" name=\"" + home_.path(QStringLiteral("attach/")).toUtf8() + "\"/>\n");
  VandrelProcess vandrel(home_.folder(), serviceArguments);
  ASSERT_TRUE(eventually([&] { return mailsOnServer() == 0; }, 60'000)) << home_.trace().toStdString();
  const QString subfolder = home_.path(QStringLiteral("attach/12_sub"));
  EXPECT_EQ(testsupport::readFile(subfolder + QStringLiteral("/report.pdf")), QByteArray("%PDF-report"));
  EXPECT_TRUE(testsupport::readFile(subfolder + QStringLiteral("/12_sub.txt")).startsWith("subject:Job 12\r\nfrom:"));
  EXPECT_TRUE(home_.userLog().contains(QStringLiteral("Attachment name ../../evil.pdf refused")));
  // Nothing left its folder; the refused part is kept in the whole mail.
  const QStringList everywhere = filesBelow(home_.folder());
  EXPECT_TRUE(everywhere.filter(QStringLiteral("evil.pdf")).isEmpty()) << everywhere.join(u',').toStdString();
  EXPECT_EQ(filesBelow(home_.folder()).filter(QRegularExpression(QStringLiteral("\\.eml$"))).size(), 1)
      << filesBelow(home_.folder()).join(u',').toStdString();
  ServiceHome::stop(vandrel);
}

TEST_F(FetchService, AnAttachmentReplacesALinkPlantedAtItsNameAndNeverWritesThroughIt) {
  startDovecot({mailtest::mailWith("report", "The report", {{"x.pdf", "%PDF-attached"}})});
  const QString victim = home_.path(QStringLiteral("authorized_keys"));
  testsupport::writeFile(victim, "ssh-ed25519 AAAA the owner's key\n");
  const CheckCase fetch{"Fetch", actiontest::noProjectCode,
                        mailFolder("filenameid=\"0\" filenameregex=\".*\" filenamefield=\"0\""),
                        "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\"/>", {}};
  home_.writeSettings({&fetch}, "mailpollinterval=\"500\"");
  const QString planted = home_.path(QStringLiteral("in-Fetch/report.pdf"));
  ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(planted).constData()), 0);
  VandrelProcess vandrel(home_.folder(), serviceArguments);
  const QString delivered = home_.path(QStringLiteral("out/report.pdf"));
  ASSERT_TRUE(eventually([&] { return QFile::exists(delivered); }, 60'000)) << home_.trace().toStdString();
  EXPECT_EQ(testsupport::readFile(delivered), QByteArray("%PDF-attached"));
  EXPECT_EQ(testsupport::readFile(victim), QByteArray("ssh-ed25519 AAAA the owner's key\n"));
  ServiceHome::stop(vandrel);
}

TEST_F(FetchService, ASubjectThatNamesNoPlainFolderKeepsTheAttachmentsInTheirFolder) {
  startDovecot({mailtest::mailWith("..", "Up", {{"report.pdf", "%PDF-report"}})});
  QDir().mkpath(home_.path(QStringLiteral("attach")));
  const CheckCase fetch{"Fetch", actiontest::noProjectCode,
                        mailFolder("filenameid=\"0\" filenameregex=\".*\" filenamefield=\"0\" folderappend=\"\" "
                                   "emailenableattachmentsfolder=\"1\" attachmentsfolderid=\"5\""),
                        "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\"/>", {}};
  home_.writeSettings({&fetch}, "mailpollinterval=\"500\"",
                      "<folder id=\"5\" name=\"" + home_.path(QStringLiteral("attach/")).toUtf8() + "\"/>\n");
  VandrelProcess vandrel(home_.folder(), serviceArguments);
  ASSERT_TRUE(eventually([&] { return home_.trace().contains(QStringLiteral("is not a plain file name")); }, 60'000))
      << home_.trace().toStdString();
  ServiceHome::stop(vandrel);
  EXPECT_TRUE(QFileInfo(home_.path(QStringLiteral("attach"))).isDir());
  EXPECT_TRUE(filesBelow(home_.folder()).filter(QStringLiteral("report.pdf")).isEmpty())
      << filesBelow(home_.folder()).join(u',').toStdString();
}

// Several attachments: option 1 writes a metadata file per attachment,
// option 2 names the attachments and the one metadata file by the time stamp.
TEST_F(FetchService, TheMultipleOptionDecidesTheNamesOfAttachmentsAndMetadata) {
  struct Case {
    const char* option;
    const char* names;  // the folder's files, as a pattern
  };
  const Case cases[] = {
      {"1", "^4711-000\\.pdf,4711-001\\.pdf,4711-001\\.xml,4711-002\\.xml$"},
      {"2", "^(mail_\\d{6})-001\\.pdf,\\1-002\\.pdf,\\1\\.xml$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    ServiceHome home;
    mailtest::SeededMailbox mailbox;
    mailbox.start({mailtest::mailWith("Order 4711", "Two proofs", {{"front.pdf", "%PDF-front"}, {"back.pdf", "%PDF-back"}})});
    testsupport::writeFile(home.path(QStringLiteral("Vandrel.ini")), "[Settings]\nmailcafile=" + mailbox.cert().toUtf8() + "\n");
    // The flow takes nothing: the folder keeps what the mail gave.
    const CheckCase fetch{"Fetch", "extension=\"*.TIF\" nopccheck=\"1\" pnall=\"1\"",
                          "emailget=\"1\" emailserver=\"127.0.0.1\" emailport=\"" + QByteArray::number(mailbox.tlsPort()) +
                              "\" emailssl=\"1\" emailusername=\"" + mailtest::user.toLatin1() + "\" emailpasswordc2=\"" +
                              encodePassword(mailtest::password).toLatin1() +
                              "\" emailseparator=\"-\" emailtimestamp=\"mail_%H%M%S\" filenameid=\"0\" "
                              "filenameregex=\"Order {\\d+}\" filenamefield=\"0\" metalen=\"1\" meta0id=\"90\" "
                              "meta0regex=\".*\" meta0field=\"0\" multipleoption=\"" + c.option + "\"",
                          "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\"/>", {}};
    home.writeSettings({&fetch}, "mailpollinterval=\"500\"");
    VandrelProcess vandrel(home.folder(), serviceArguments);
    ASSERT_TRUE(eventually([&] { return mailbox.mailsOnServer() == 0; }, 60'000)) << home.trace().toStdString();
    ServiceHome::stop(vandrel);
    const QStringList written = filesIn(home.path(QStringLiteral("in-Fetch")));
    EXPECT_TRUE(QRegularExpression(QLatin1String(c.names)).match(written.join(u',')).hasMatch())
        << written.join(u',').toStdString();
    for (const QString& name : written.filter(QStringLiteral(".xml"))) {
      EXPECT_TRUE(testsupport::readFile(home.path(QStringLiteral("in-Fetch/") + name))
                      .contains("<item_property item_property_id=\"90\" data=\"Order 4711\"/>"))
          << name.toStdString();
    }
  }
}

// A mail over 100,000,000 bytes is kept whole and leaves the server; an
// attachment declared larger fails the check and its mail stays.
TEST_F(FetchService, MailsAndAttachmentsOverAHundredMegabytesAreNotParsed) {
  const QByteArray declaredLarge =
      "From: anna@example.com\r\nSubject: Large\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"XYZ\"\r\n\r\n--XYZ\r\n"
      "Content-Type: application/pdf; size=200000000\r\nContent-Disposition: attachment; filename=\"huge.pdf\"\r\n\r\n"
      "%PDF-small\r\n--XYZ--\r\n";
  // Base64 in lines of 76 characters, as mail programs write it.
  QByteArray wholeLarge = "From: anna@example.com\r\nSubject: Whole\r\nMIME-Version: 1.0\r\n"
                          "Content-Type: application/pdf\r\nContent-Transfer-Encoding: base64\r\n\r\n";
  const QByteArray line = QByteArray(57, 'x').toBase64() + "\r\n";
  while (wholeLarge.size() <= 100'000'000) wholeLarge += line;
  ASSERT_GT(wholeLarge.size(), 100'000'000);
  startDovecot({wholeLarge, declaredLarge});
  const CheckCase fetch{"Fetch", actiontest::noProjectCode,
                        mailFolder("emailtimestamp=\"mail_%H%M%S\" filenameregex=\".*\" filenamefield=\"0\""),
                        "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\"/>", {}};
  home_.writeSettings({&fetch}, "mailpollinterval=\"500\"");
  VandrelProcess vandrel(home_.folder(), serviceArguments);
  const QString mailLog = home_.path(QStringLiteral("Mail.log"));
  ASSERT_TRUE(eventually(
      [&] {
        return testsupport::readFile(mailLog).count("Maximum size for attached file in mail is 100 mb huge.pdf size is "
                                                    "200000000") >= 2;
      },
      90'000))
      << testsupport::readFile(mailLog).toStdString();
  const QStringList kept = filesIn(home_.path(QStringLiteral("in-Fetch")));
  ASSERT_EQ(kept.size(), 1) << kept.join(u',').toStdString();
  EXPECT_TRUE(kept.first().endsWith(QStringLiteral(".eml")));
  EXPECT_EQ(QFileInfo(home_.path(QStringLiteral("in-Fetch/")) + kept.first()).size(), wholeLarge.size());
  EXPECT_TRUE(testsupport::readFile(mailLog).contains("Mail larger than 100 mb cannot be processed, eml file saved to "));
  EXPECT_EQ(mailsOnServer(), 1);
  EXPECT_TRUE(filesIn(home_.path(QStringLiteral("out"))).isEmpty());
  ServiceHome::stop(vandrel);
}

}  // namespace
