// The mail workers in the real program in service mode, against aiosmtpd and
// dovecot on 127.0.0.1: Move/Copy actions mail their files first (collected
// files in one mail), wrong recipients retry, folder alerts arrive as mail,
// and mail folders fetch their mailboxes into files.
#include "MailFixtures.h"
#include "MailPeers.h"
#include "actions/ServiceHome.h"

#include "app/CWException.h"
#include "app/Md5Crc.h"
#include "app/PasswordCipher.h"
#include "mail/MailException.h"
#include "mail/Pop3Connection.h"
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

// Dovecot with seeded mails, reached by POP3 inside TLS with the test's certificate.
class FetchService : public testing::Test {
 protected:
  void startDovecot(const QList<QByteArray>& mails) {
    ASSERT_TRUE(certificates_.certificateMade()) << certificates_.certificateError();
    QStringList arguments{QStringLiteral("--cert"), certificates_.cert(), QStringLiteral("--key"), certificates_.key(),
                          QStringLiteral("--seed")};
    for (qsizetype i = 0; i < mails.size(); ++i) {
      const QString path = certificates_.file(QStringLiteral("seed%1.eml").arg(i));
      testsupport::writeFile(path, mails[i]);
      arguments << path;
    }
    dovecot_ = std::make_unique<PeerProcess>(QStringLiteral("dovecot_peer.py"), arguments, 20'000);
    ASSERT_TRUE(eventually([&] { return dovecot_->output().startsWith(QStringLiteral("POP3S ")); }, 5'000));
    tlsPort_ = dovecot_->output().mid(6).trimmed().toInt();
    testsupport::writeFile(home_.path(QStringLiteral("Vandrel.ini")),
                           "[Settings]\nmailcafile=" + certificates_.cert().toUtf8() + "\n");
  }
  // The folder attributes of a mail folder on this mailbox.
  QByteArray mailFolder(const QByteArray& extra) const {
    return "emailget=\"1\" emailserver=\"127.0.0.1\" emailport=\"" + QByteArray::number(tlsPort_) +
           "\" emailssl=\"1\" emailusername=\"" + mailtest::user.toLatin1() + "\" emailpasswordc2=\"" +
           encodePassword(mailtest::password).toLatin1() + "\" emailseparator=\"-\" " + extra;
  }
  // -1 while the server cannot be asked.
  int mailsOnServer() const try {
    const std::atomic<bool> connected{true};
    CKWDPOP3Connection connection(connected);
    MailSecurity security;
    security.tls.caFile = certificates_.cert();
    connection.setSecurity(security);
    connection.connect(QStringLiteral("127.0.0.1"), mailtest::user, mailtest::password, tlsPort_, 0, true);
    int count = -1;
    std::uint64_t bytes = 0;
    connection.getMailboxStatus(count, bytes);
    connection.disconnect(true);
    return count;
  } catch (const MailException&) {
    return -1;
  } catch (const CWException&) {
    return -1;
  }

  ServiceHome home_;
  mailtest::MailFolder certificates_;
  std::unique_ptr<PeerProcess> dovecot_;
  int tlsPort_ = 0;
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

}  // namespace
