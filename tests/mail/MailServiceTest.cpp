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
#include "mail/MimeMail.h"
#include "support/ChildProcess.h"
#include "support/FtpFlowSettings.h"
#include "support/PeerProcess.h"
#include "support/ReceivedMail.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <random>
#include <thread>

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
  // mkpath makes missing parents as well and succeeds when the folder is already there, so the
  // folder stands before the peer is handed it as its output.
  QDir().mkpath(folder);
  // The caller owns the peer and keeps it for the whole test: its port goes into the settings, and
  // the service connects to it until it is stopped. The tests declare it before the
  // VandrelProcess, so it is also destroyed after it.
  return std::make_unique<PeerProcess>(QStringLiteral("smtp_peer.py"),
                                       QStringList{QStringLiteral("--out"), folder, QStringLiteral("--mechanisms"), {}});
}

using testsupport::mailsIn;

// Builds the action element by plain concatenation. `extra` is pasted in as it stands, so it must
// be a run of well-formed attributes whose values need no further XML escaping. The files move to
// folder 1, which the tests read as "out", and the sender's domain is the one the Message-ID
// checks look for.
QByteArray mailAction(const QByteArray& port, const QByteArray& extra) {
  return "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\" enableemail=\"1\" "
         "emailserver=\"127.0.0.1\" emailport=\"" + port + "\" emailfrom=\"vandrel@example.com\" " + extra + "/>";
}

// The mail as Python's own MIME parser reads it, without defects.
QJsonObject readBack(const QString& path) {
  // These are EXPECTs, so a mail that cannot be read is reported here and the empty object still
  // goes back to the caller. Lookups in it give undefined values, and the caller's own checks then
  // fail without a crash.
  const QJsonObject mail = testsupport::readMail(path);
  EXPECT_FALSE(mail.isEmpty()) << path.toStdString();
  EXPECT_TRUE(mail[QStringLiteral("defects")].toArray().isEmpty()) << QJsonDocument(mail).toJson().constData();
  return mail;
}

// Every file below `folder`, relative to it.
QStringList filesBelow(const QString& folder) {
  QStringList found;
  // Without QDir::Hidden the iterator leaves out dot files, so the hard-kill test looks for
  // leftover temporary files by another helper. The order is the file system's own: callers filter
  // the list, join it for a message or put it into a map, and must not rely on positions.
  QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) found << QDir(folder).relativeFilePath(it.next());
  return found;
}

// Three files whose names differ just in the extension meet the emailcollectfiles count of 3. An
// action mails before it moves, so once all three lie in "out" their mail has been sent and the
// mails can be counted without a second wait.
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
  // The settings go to disk before the process starts, as the folders and actions it works with
  // come from them.
  home.writeSettings({&collect});
  VandrelProcess vandrel(home.folder(), serviceArguments);
  const char* const names[] = {"job.pdf", "job.txt", "job.jpg"};
  // The content is derived from the name, so the digest loop below can rebuild it and prove that
  // each attachment carries the bytes of its own file.
  for (const char* name : names) home.drop(QLatin1String(name), QByteArray("content of ") + name, "Collect");
  ASSERT_TRUE(eventually([&] { return filesIn(home.path(QStringLiteral("out"))).size() == 3; }, 60'000))
      << home.trace().toStdString();
  const QStringList mails = mailsIn(received);
  ASSERT_EQ(mails.size(), 1) << home.trace().toStdString();
  const QJsonObject mail = readBack(received + u'/' + mails.first());
  std::map<QString, QString> attached;  // name: SHA-256 of the bytes
  for (const QJsonValue part : mail[QStringLiteral("parts")].toArray()) {
    const QJsonObject fields = part.toObject();
    // The text of the mail is a part too, but has no file name and is reported with null there. It
    // is skipped, so the map holds attachments alone.
    if (!fields[QStringLiteral("filename")].isNull()) {
      attached[fields[QStringLiteral("filename")].toString()] = fields[QStringLiteral("sha256")].toString();
    }
  }
  // A name missing from the mail makes operator[] insert an empty string, which fails the
  // comparison for that name and lets the others be checked as well.
  for (const char* name : names) {
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray("content of ") + name, QCryptographicHash::Sha256).toHex();
    EXPECT_EQ(attached[QLatin1String(name)], QString::fromLatin1(digest)) << name;
  }
  // The subject with the file's variables, the text with the md5 expanded.
  const QString readable = testsupport::readableMailText(received + u'/' + mails.first());
  // Which of the three files lends its name to $filename is left open, so the check stops after
  // the dot: "Proof job.pdf" and "Proof job.txt" both pass.
  EXPECT_TRUE(mail[QStringLiteral("subject")].toString().startsWith(QStringLiteral("Proof job."))) << readable.toStdString();
  // The expected digest comes from the program's own md5OfString, so this proves that $md5(abc)
  // was expanded in the text, not that the digest algorithm is right.
  EXPECT_TRUE(readable.contains(md5OfString(QStringLiteral("abc")))) << readable.toStdString();
  EXPECT_TRUE(testsupport::readFile(home.path(QStringLiteral("Mail.log"))).contains("Sent email to proofs@example.com"));
  ServiceHome::stop(vandrel);
}

// Files of one upload that come from an FTP hot folder go out in one mail:
// a like file still on the folder's download list when the first file's
// collect wait ends keeps that file collecting.
TEST(MailService, ACollectWaitsForALikeFileStillToDownloadFromTheFtpFolder) {
  // A bare program folder instead of a ServiceHome, because this flow starts at an FTP folder and
  // its settings file is built by ftpFlowSettingsFile.
  testsupport::ProgramFolder home;
  const QString serverIn = home.file(QStringLiteral("server/in"));
  const QString out = home.file(QStringLiteral("Out"));
  for (const QString& folder : {serverIn, out, home.file(QStringLiteral("Failed"))}) ASSERT_TRUE(QDir().mkpath(folder));
  // The small file first (older), the large one after it, slow to download.
  testsupport::writeFile(serverIn + QStringLiteral("/job.pdf"), "content of job.pdf");
  // setFileTime needs an open file. ReadWrite keeps the content, where WriteOnly alone would
  // truncate it to nothing.
  QFile first(serverIn + QStringLiteral("/job.pdf"));
  ASSERT_TRUE(first.open(QIODevice::ReadWrite));
  // Ten minutes back puts job.pdf clearly before job.txt, which is written just after with the
  // current time. Two files made within the same second could otherwise look equally old in a
  // listing.
  ASSERT_TRUE(first.setFileTime(QDateTime::currentDateTime().addSecs(-600), QFileDevice::FileModificationTime));
  first.close();
  // Only attachment names are compared at the end, so this content matters by its length alone:
  // 160,000 bytes against the 18 of job.pdf. The difference keeps job.txt on its way while job.pdf
  // is already collecting.
  const QByteArray large = testsupport::randomBytes(160'000, 3);
  testsupport::writeFile(serverIn + QStringLiteral("/job.txt"), large);
  // The server's root is the "server" folder, so the "/in/" of the FTP folder below is the
  // serverIn that was just filled.
  PeerProcess server(QStringLiteral("ftp_peer.py"),
                     {QStringLiteral("--root"), home.file(QStringLiteral("server")), QStringLiteral("--slow"),
                      QStringLiteral("20000")});
  const QString received = home.file(QStringLiteral("smtp"));
  const auto smtp = startSmtp(received);
  testsupport::FtpFlowSettings flow;
  flow.templateAttributes = "extension=\"*.PDF;*.TXT\" nopccheck=\"1\" pnall=\"1\"";
  // The position in this list gives the folder its id: the FTP folder is 1 and Out is 2, the
  // destinationfolderid of the action. Swapping the two would break the action.
  flow.folders = {testsupport::localFtpFolder(server.port(), "/in/", "mirror=\"0\""), "name=\"HOME/Out/\""};
  // emailcollectfiles is 3 but just two files exist, so the count is not reached and the
  // collecting has to end by its wait. That is the case under test: the wait of job.pdf runs out
  // while job.txt is still on the download list.
  flow.actions = "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"2\" enableemail=\"1\" "
                 "emailserver=\"127.0.0.1\" emailport=\"" + QByteArray::number(smtp->port()) +
                 "\" emailfrom=\"vandrel@example.com\" emailto=\"proofs@example.com\" emailsubject=\"Proof\" "
                 "emailattach=\"1\" enableemailcollectfiles=\"1\" emailcollectfiles=\"3\" emailcollectwait=\"1\"/>";
  testsupport::writeFile(home.file(QStringLiteral("Vandrel.XML")), testsupport::ftpFlowSettingsFile(home.path(), flow));

  VandrelProcess vandrel(home.path(), serviceArguments);
  // Both files in Out means both have been through the mail step. The limit is twice that of the
  // other tests, as the server is slowed down on purpose.
  ASSERT_TRUE(eventually([&] { return filesIn(out).size() == 2; }, 120'000))
      << testsupport::readFile(home.file(QStringLiteral("debugLog.txt"))).right(4000).toStdString();
  // The service is asked to end and must leave with exit code 0, so the mails below are read when
  // nothing can be added to them any more.
  vandrel.terminate();
  EXPECT_EQ(vandrel.waitForExit(), 0);
  const QStringList mails = mailsIn(received);
  // Two mails here would mean that job.pdf was sent alone when its wait ended and job.txt followed
  // in a mail of its own.
  ASSERT_EQ(mails.size(), 1) << mails.join(u' ').toStdString();
  QStringList attached;
  for (const QJsonValue part : readBack(received + u'/' + mails.first())[QStringLiteral("parts")].toArray()) {
    if (!part.toObject()[QStringLiteral("filename")].isNull()) attached << part.toObject()[QStringLiteral("filename")].toString();
  }
  // The order of the attachments within the mail is not part of the test, so both sides are
  // compared sorted.
  attached.sort();
  EXPECT_EQ(attached, (QStringList{QStringLiteral("job.pdf"), QStringLiteral("job.txt")}));
}

// Subjects, texts and file names in German, French and Japanese arrive as
// they were, as a mail program reads them.
TEST(MailService, NamesAndTextsInAnyScriptArriveAsTheyWere) {
  // One hot folder for each script. The folder name stays ASCII, as it also labels the failure
  // messages, while the file name and subject carry the characters under test.
  struct Case {
    const char* folder;
    QString file;
    QString subject;
  };
  // The Japanese subject is 34 characters, each 3 bytes in UTF-8, so 102 bytes before any
  // encoding. That does not fit into one encoded word of a mail header, which may have 75
  // characters at most, so the header has to be split, and a split inside a character would garble
  // the subject.
  const Case cases[] = {
      {"German", QStringLiteral("Pr\u00fcfbericht Gr\u00f6\u00dfe \u00fc.pdf"), QStringLiteral("Ihr Proof: Gr\u00f6\u00dfe \u00fc")},
      {"French", QStringLiteral("\u00e9preuve \u00e9t\u00e9 n\u00b05 \u00e0 valider.pdf"),
       QStringLiteral("Votre \u00e9preuve : \u00e0 valider \u2013 \u0153uvre")},
      {"Japanese", QStringLiteral("\u6821\u6b63\u5237\u308a \u7b2c1\u7248.pdf"),
       QStringLiteral("\u6821\u6b63\u306e\u304a\u77e5\u3089\u305b\u3067\u3059\u3001\u3054\u78ba\u8a8d\u304f\u3060\u3055\u3044\u3002"
                      "\u9577\u3044\u4ef6\u540d\u3082\u6587\u5b57\u306e\u9014\u4e2d\u3067\u5207\u308c\u307e\u305b\u3093")},
  };
  const QString text = QStringLiteral("Gr\u00fc\u00dfe \u2013 \u3053\u3093\u306b\u3061\u306f: $filename");
  ServiceHome home;
  const QString received = home.path(QStringLiteral("smtp"));
  const auto smtp = startSmtp(received);
  const QByteArray port = QByteArray::number(smtp->port());
  std::vector<CheckCase> checks;
  for (const Case& c : cases) {
    // The action texts are put in as UTF-8. Each subject gets $filename appended, so a file name
    // in that script passes through the header as well as through the attachment's name.
    checks.push_back({c.folder, actiontest::noProjectCode, "",
                      mailAction(port, "emailto=\"proofs@example.com\" emailsubject=\"" + c.subject.toUtf8() +
                                           " $filename\" emailtext=\"" + text.toUtf8() + "\" emailattach=\"1\""),
                      {}});
  }
  // writeSettings takes pointers. They are collected in a second loop, after `checks` has its full
  // size, because a push_back that makes the vector grow moves its elements and would leave
  // earlier pointers dangling.
  std::vector<const CheckCase*> pointers;
  for (const CheckCase& check : checks) pointers.push_back(&check);
  home.writeSettings(pointers);
  VandrelProcess vandrel(home.folder(), serviceArguments);
  // The content holds the file's own name, so its length differs with the name and can be checked
  // against the attachment's size below.
  for (const Case& c : cases) home.drop(c.file, "%PDF-" + c.file.toUtf8(), c.folder);
  ASSERT_TRUE(eventually([&] { return mailsIn(received).size() == 3; }, 60'000)) << home.trace().toStdString();
  ServiceHome::stop(vandrel);
  // The three mails may be stored in any order, so they are keyed by the name of their attachment.
  // Part 0 is the text and part 1 the attachment, hence the check for exactly two parts before
  // parts[1] is used.
  std::map<QString, QJsonObject> byName;
  for (const QString& name : mailsIn(received)) {
    const QJsonObject mail = readBack(received + u'/' + name);
    const QJsonArray parts = mail[QStringLiteral("parts")].toArray();
    ASSERT_EQ(parts.size(), 2) << QJsonDocument(mail).toJson().constData();
    byName[parts[1].toObject()[QStringLiteral("filename")].toString()] = mail;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    // Looked up by count first: byName[c.file] would quietly insert an empty object for a missing
    // mail, and the checks after it would fail for the wrong reason.
    ASSERT_TRUE(byName.count(c.file)) << c.file.toStdString();
    const QJsonObject& mail = byName[c.file];
    // $filename stands for the whole name with its extension, so the German mail must read "Ihr
    // Proof: Größe ü Prüfbericht Größe ü.pdf".
    EXPECT_EQ(mail[QStringLiteral("subject")].toString(), c.subject + u' ' + c.file);
    EXPECT_EQ(mail[QStringLiteral("mimeVersion")].toString(), QStringLiteral("1.0"));
    EXPECT_TRUE(mail[QStringLiteral("date")].toBool());
    EXPECT_TRUE(mail[QStringLiteral("messageId")].toString().endsWith(QStringLiteral("@example.com>")));
    const QJsonArray parts = mail[QStringLiteral("parts")].toArray();
    const QJsonObject body = parts[0].toObject();
    EXPECT_EQ(body[QStringLiteral("charset")].toString(), QStringLiteral("utf-8"));
    EXPECT_EQ(body[QStringLiteral("encoding")].toString(), QStringLiteral("quoted-printable"));
    // The line end before the next part's boundary belongs to the text as the parts are laid out.
    EXPECT_EQ(body[QStringLiteral("text")].toString().trimmed(), QString(text).replace(QStringLiteral("$filename"), c.file));
    const QJsonObject attachment = parts[1].toObject();
    // The size counts bytes, not characters. The Japanese name takes 24 bytes in UTF-8, which with
    // the 5 of "%PDF-" makes an attachment of 29 bytes.
    EXPECT_EQ(attachment[QStringLiteral("size")].toInt(), ("%PDF-" + c.file.toUtf8()).size());
  }
  // The file that came by mail keeps its name when it is mailed on: the mailbox side reads the same name.
  const auto names = parseMimeMail(testsupport::readFile(received + QStringLiteral("/1.eml")));
  // The parser returns an optional, and the lines below dereference it, so an unreadable mail has
  // to end the test here.
  ASSERT_TRUE(names.has_value());
  ASSERT_EQ(names->attachments.size(), 1u);
  // 1.eml is whichever mail came in first, so its attachment name is looked up among all three
  // names rather than compared with a fixed one.
  EXPECT_TRUE(byName.count(names->attachments[0].fileName)) << names->attachments[0].fileName.toStdString();
}

// Two folders with one kind of wrong recipient each: a word that is no address, and a bare number,
// which the program takes as the id of a stored mail. Both must fail before anything reaches the
// SMTP server.
TEST(MailService, AWrongAddressOrMailIdSendsTheFileToRetry) {
  ServiceHome home;
  const QString received = home.path(QStringLiteral("smtp"));
  const auto smtp = startSmtp(received);
  const QByteArray port = QByteArray::number(smtp->port());
  const CheckCase address{"Address", actiontest::noProjectCode, "",
                          mailAction(port, "emailto=\"nobody\" emailsubject=\"s\""), {}};
  const CheckCase mailId{"MailId", actiontest::noProjectCode, "", mailAction(port, "emailto=\"17\" emailsubject=\"s\""),
                         {}};
  // The test ends at the second failure of each file, far from the 100 of minretries, so the fail
  // folder must still be empty by then.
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
  // The mail comes before the move, so a file whose mail cannot be sent must not turn up in "out".
  // That would look like success to whoever takes the files from there.
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("out"))).isEmpty());
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("fail"))).isEmpty());
  EXPECT_TRUE(mailsIn(received).isEmpty());
  ServiceHome::stop(vandrel);
}

// The configured text, or without one a text that says what happened; the
// user log says when an alert was raised.
TEST(MailService, AFolderAlertArrivesAsMail) {
  // Each round pairs the emailtext attribute with the text expected in the mail, where %1 is
  // replaced by the folder's path. The literal is split before "fen" because a \x escape swallows
  // every hex digit after it, and "f" and "e" are hex digits.
  for (const auto& [text, expected] :
       {std::pair<QByteArray, QString>{"emailtext=\"A folder needs you \xe2\x80\x93 bitte pr\xc3\xbc" "fen: $path\"",
                                       QStringLiteral("A folder needs you \u2013 bitte pr\u00fcfen: %1")},
        std::pair<QByteArray, QString>{"", QStringLiteral("(%1) is in error since ")}}) {
    // A new home and server for each round, so the first mail and the files numbered 1 belong to
    // this round and not to the one before.
    ServiceHome home;
    const QString received = home.path(QStringLiteral("smtp"));
    const auto smtp = startSmtp(received);
    // A mail folder whose server does not answer goes into error at once.
    const CheckCase broken{"Broken", actiontest::noProjectCode,
                           "emailget=\"1\" emailserver=\"127.0.0.1\" emailport=\"1\" emailusername=\"u\" emailpasswordc2=\"" +
                               encodePassword(QStringLiteral("p")).toLatin1() +
                               "\" emailalertoptions=\"13\" emailalertto=\"ops@example.com\" emailalertdelay=\"0\"",
                           "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\"/>", {}};
    // Two different servers are in play. The folder's own attributes name the mailbox to fetch
    // from, on port 1, where nothing answers, while these general settings name the working SMTP
    // server that carries the alert.
    home.writeSettings({&broken}, "mailpollinterval=\"500\" enableemail=\"1\" emailserver=\"127.0.0.1\" emailport=\"" +
                                      QByteArray::number(smtp->port()) +
                                      "\" emailfrom=\"vandrel@example.com\" emailsubject=\"Vandrel-Alarm: Gr\xc3\xb6\xc3\x9f"
                                      "e \xc3\xbc \xe8\xad\xa6\xe5\x91\x8a\" " + text);
    VandrelProcess vandrel(home.folder(), serviceArguments);
    ASSERT_TRUE(eventually([&] { return !mailsIn(received).isEmpty(); }, 60'000)) << home.trace().toStdString();
    // The path is compared with its closing slash, the form in which both the $path variable and
    // the user log give it.
    const QString folder = home.path(QStringLiteral("in-Broken/"));
    // As a mail program reads it: a MIME mail in UTF-8 with its date and id.
    const QJsonObject mail = readBack(received + u'/' + mailsIn(received).first());
    EXPECT_EQ(mail[QStringLiteral("subject")].toString(), QStringLiteral("Vandrel-Alarm: Gr\u00f6\u00dfe \u00fc \u8b66\u544a"));
    EXPECT_EQ(mail[QStringLiteral("mimeVersion")].toString(), QStringLiteral("1.0"));
    EXPECT_TRUE(mail[QStringLiteral("date")].toBool());
    EXPECT_TRUE(mail[QStringLiteral("messageId")].toString().endsWith(QStringLiteral("@example.com>")));
    const QJsonObject body = mail[QStringLiteral("parts")].toArray().first().toObject();
    EXPECT_EQ(body[QStringLiteral("encoding")].toString(), QStringLiteral("quoted-printable"));
    EXPECT_EQ(body[QStringLiteral("charset")].toString(), QStringLiteral("utf-8"));
    // In the first round this proves that $path was expanded, in the second that the program's own
    // wording names the folder in brackets.
    EXPECT_TRUE(body[QStringLiteral("text")].toString().contains(expected.arg(folder)))
        << body[QStringLiteral("text")].toString().toStdString();
    // The recipient is read from the JSON file the peer keeps beside mail 1, so this checks whom
    // the mail was sent to and not what its text says.
    EXPECT_TRUE(testsupport::readFile(received + QStringLiteral("/1.json")).contains("ops@example.com"));
    EXPECT_TRUE(home.userLog().contains(QStringLiteral("Folder alert email raised for ") + folder)) << home.userLog().toStdString();
    // The mailbox failure is in the user log once while it lasts.
    EXPECT_EQ(home.userLog().count(QStringLiteral("Could not fetch mail from 127.0.0.1 for ") + folder + QStringLiteral(": ")), 1)
        << home.userLog().toStdString();
    ServiceHome::stop(vandrel);
  }
}

// An alert mail that cannot be sent (no SMTP server) is in the user log.
TEST(MailService, AnAlertMailThatCannotBeSentIsInTheUserLog) {
  // Here the general settings point at port 1 too. The mailbox fails and raises the alert, and
  // then the mail about it fails as well, which leaves the user log as the place to learn of it.
  ServiceHome home;
  const CheckCase broken{"Broken", actiontest::noProjectCode,
                         "emailget=\"1\" emailserver=\"127.0.0.1\" emailport=\"1\" emailusername=\"u\" emailpasswordc2=\"" +
                             encodePassword(QStringLiteral("p")).toLatin1() +
                             "\" emailalertoptions=\"13\" emailalertto=\"ops@example.com\" emailalertdelay=\"0\"",
                         "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\"/>", {}};
  home.writeSettings({&broken}, "mailpollinterval=\"500\" enableemail=\"1\" emailserver=\"127.0.0.1\" emailport=\"1\" "
                                "emailfrom=\"vandrel@example.com\" emailsubject=\"Vandrel alert\"");
  VandrelProcess vandrel(home.folder(), serviceArguments);
  // The expected text ends at the colon, as the reason after it is not compared.
  EXPECT_TRUE(home.userLogShows(QStringLiteral("Alert mail to ops@example.com could not be sent: ")))
      << home.userLog().toStdString();
  ServiceHome::stop(vandrel);
}

// The trace and the user log are compared on purpose. The trace shows the alert being raised at
// least three times, and only against that does a single line in the user log prove that the
// repeats were held back.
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
  // Each test calls this first. It seeds the mailbox and names the server's certificate as
  // mailcafile in Vandrel.ini, so the program accepts the TLS connection to 127.0.0.1. It must run
  // before the program starts and before mailFolder, which asks the mailbox for its port.
  void startDovecot(const QList<QByteArray>& mails) {
    mailbox_.start(mails);
    testsupport::writeFile(home_.path(QStringLiteral("Vandrel.ini")),
                           "[Settings]\nmailcafile=" + mailbox_.cert().toUtf8() + "\n");
  }
  // The folder attributes of a mail folder on this mailbox (or on `port`, a forwarder to it).
  QByteArray mailFolder(const QByteArray& extra, int port = 0) const {
    // Port 0 stands for the mailbox's own TLS port. The password goes in encoded by
    // encodePassword, not as plain text. The separator "-" is the one seen in names such as
    // 4711-000.pdf, and `extra` follows last and unescaped.
    return "emailget=\"1\" emailserver=\"127.0.0.1\" emailport=\"" + QByteArray::number(port ? port : mailbox_.tlsPort()) +
           "\" emailssl=\"1\" emailusername=\"" + mailtest::user.toLatin1() + "\" emailpasswordc2=\"" +
           encodePassword(mailtest::password).toLatin1() + "\" emailseparator=\"-\" " + extra;
  }
  // Asks the mailbox itself and not the program's logs, so a deletion that was logged but did not
  // happen is noticed.
  int mailsOnServer() const { return mailbox_.mailsOnServer(); }

  // The VandrelProcess is a local of each test body, so it is gone before these members are
  // destroyed and does not lose its folder or its mailbox while running.
  ServiceHome home_;
  mailtest::SeededMailbox mailbox_;
};

// Two mails follow one rule: "Order 4711" matches it and gives a number, "Hello" does not.
// Together they cover naming by rule, naming by time stamp, the metadata and the backup, and then
// the deletion from the server.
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
  // The third argument adds a folder element to the settings. Its id 5 is what emailbackupfolderid
  // refers to, and no flow uses it otherwise.
  home_.writeSettings({&fetch}, "mailpollinterval=\"500\"",
                      "<folder id=\"5\" name=\"" + home_.path(QStringLiteral("mailbackup/")).toUtf8() + "\"/>\n");
  VandrelProcess vandrel(home_.folder(), serviceArguments);
  const QString out = home_.path(QStringLiteral("out"));
  ASSERT_TRUE(eventually([&] { return filesIn(out).size() == 3; }, 60'000)) << home_.trace().toStdString();
  // Sorting puts the time-stamped file first, because its year begins with "2" and the other names
  // with "4". So first() is the file of the mail without a match and mid(1) the two of the order.
  QStringList delivered = filesIn(out);
  delivered.sort();
  EXPECT_EQ(delivered.mid(1), (QStringList{QStringLiteral("4711-000.pdf"), QStringLiteral("4711-001.pdf")}));
  // The mail the rule does not match is named by its time stamp.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d_\\d\\d_\\d\\d_\\d\\d\\.pdf$")).match(delivered.first()).hasMatch())
      << delivered.first().toStdString();
  // The counter follows the order of the attachments in the mail: front.pdf is 000 and back.pdf is
  // 001.
  EXPECT_EQ(testsupport::readFile(out + QStringLiteral("/4711-001.pdf")), QByteArray("%PDF-back"));
  // The import XML of the first mail.
  const QStringList xml = filesBelow(home_.folder()).filter(QStringLiteral("4711.xml"));
  // The whole home folder is searched, as the place of the XML is not what is tested. Exactly one
  // hit is needed before first() is used.
  ASSERT_EQ(xml.size(), 1) << filesBelow(home_.folder()).join(u',').toStdString();
  const QByteArray document = testsupport::readFile(home_.path(xml.first()));
  // The rule ".*" on field 0 takes the whole subject. The next one, "{[a-z]+}@" on field 1, keeps
  // just the part in braces, so the "@" it also matches is missing from the result "anna".
  EXPECT_TRUE(document.contains("<item_property item_property_id=\"90\" data=\"Order 4711\"/>\r\n")) << document.constData();
  EXPECT_TRUE(document.contains("<item_property item_property_id=\"91\" data=\"anna\"/>\r\n")) << document.constData();
  // Both mails backed up whole, named by the backup time stamp.
  const QStringList backups = filesIn(home_.path(QStringLiteral("mailbackup")));
  EXPECT_EQ(backups.size(), 2) << backups.join(u',').toStdString();
  // The three two-digit fields %H%M%S give the six digits of the pattern, and $subject the rest,
  // for example backup_093000_Hello.eml.
  EXPECT_EQ(backups.filter(QRegularExpression(QStringLiteral("^backup_\\d{6}_(Order 4711|Hello)\\.eml$"))).size(), 2);
  // The files can reach "out" before the session with the server has ended, so the deletion gets a
  // wait of its own.
  EXPECT_TRUE(eventually([&] { return mailsOnServer() == 0; }, 10'000));
  ServiceHome::stop(vandrel);
}

// One mail with two attachments, of which one has a name with path steps. The plain one must be
// delivered and the other refused, without the mail being lost or fetched again.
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
  // Nothing is awaited in "out" here, so the sign that the mail is dealt with is that it has left
  // the server.
  ASSERT_TRUE(eventually([&] { return mailsOnServer() == 0; }, 60'000)) << home_.trace().toStdString();
  const QString subfolder = home_.path(QStringLiteral("attach/12_sub"));
  // The rule "Job {\d+}" yields 12 and folderappend adds "_sub", which makes the subfolder 12_sub.
  // The text file inside carries the same name.
  EXPECT_EQ(testsupport::readFile(subfolder + QStringLiteral("/report.pdf")), QByteArray("%PDF-report"));
  EXPECT_TRUE(testsupport::readFile(subfolder + QStringLiteral("/12_sub.txt")).startsWith("subject:Job 12\r\nfrom:"));
  EXPECT_TRUE(home_.userLog().contains(QStringLiteral("Attachment name ../../evil.pdf refused")));
  // Nothing left its folder; the refused part is kept in the whole mail.
  const QStringList everywhere = filesBelow(home_.folder());
  // Taken literally from attach/12_sub, "../../evil.pdf" leads to the home folder itself. The
  // search covers everything below that folder, so a file written there would be found.
  EXPECT_TRUE(everywhere.filter(QStringLiteral("evil.pdf")).isEmpty()) << everywhere.join(u',').toStdString();
  EXPECT_EQ(filesBelow(home_.folder()).filter(QRegularExpression(QStringLiteral("\\.eml$"))).size(), 1)
      << filesBelow(home_.folder()).join(u',').toStdString();
  ServiceHome::stop(vandrel);
}

TEST_F(FetchService, AnAttachmentReplacesALinkPlantedAtItsNameAndNeverWritesThroughIt) {
  // The subject is "report" and the rule takes all of it, so the attachment x.pdf has to be
  // written as report.pdf. That makes the name known in advance, and the link is put exactly
  // there.
  startDovecot({mailtest::mailWith("report", "The report", {{"x.pdf", "%PDF-attached"}})});
  const QString victim = home_.path(QStringLiteral("authorized_keys"));
  testsupport::writeFile(victim, "ssh-ed25519 AAAA the owner's key\n");
  const CheckCase fetch{"Fetch", actiontest::noProjectCode,
                        mailFolder("filenameid=\"0\" filenameregex=\".*\" filenamefield=\"0\""),
                        "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\"/>", {}};
  home_.writeSettings({&fetch}, "mailpollinterval=\"500\"");
  const QString planted = home_.path(QStringLiteral("in-Fetch/report.pdf"));
  // The link is made after writeSettings, as in-Fetch has to exist by then, and before the program
  // starts, so it is in place when the attachment is written.
  ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(planted).constData()), 0);
  VandrelProcess vandrel(home_.folder(), serviceArguments);
  const QString delivered = home_.path(QStringLiteral("out/report.pdf"));
  ASSERT_TRUE(eventually([&] { return QFile::exists(delivered); }, 60'000)) << home_.trace().toStdString();
  EXPECT_EQ(testsupport::readFile(delivered), QByteArray("%PDF-attached"));
  // Both checks are needed. A write through the link would give the right content when read at
  // report.pdf too, and only the changed target would show it.
  EXPECT_EQ(testsupport::readFile(victim), QByteArray("ssh-ed25519 AAAA the owner's key\n"));
  ServiceHome::stop(vandrel);
}

// Each mail's attachments go into a subfolder named by its subject.
QByteArray subfolderBySubject() {
  // The rule ".*" on field 0 takes the whole subject as the name, so a mail "Job 7" with next.pdf
  // ends up as attach/Job 7/next.pdf. A test that uses this must add a folder with id 5 to its
  // settings.
  return "filenameid=\"0\" filenameregex=\".*\" filenamefield=\"0\" folderappend=\"\" "
         "emailenableattachmentsfolder=\"1\" attachmentsfolderid=\"5\"";
}

// A mail whose subject names no plain folder ("..") is kept whole, and the
// mail after it is fetched all the same.
TEST_F(FetchService, AMailThatNamesNoPlainFolderIsKeptWholeAndTheNextOneIsFetched) {
  // As a subfolder, ".." would be the parent of the attachments folder, that is the home folder.
  // The ordinary mail comes second, so it shows that the session goes on after the first one.
  startDovecot({mailtest::mailWith("..", "Up", {{"report.pdf", "%PDF-report"}}),
                mailtest::mailWith("Job 7", "Next", {{"next.pdf", "%PDF-next"}})});
  QDir().mkpath(home_.path(QStringLiteral("attach")));
  const CheckCase fetch{"Fetch", actiontest::noProjectCode, mailFolder(subfolderBySubject()),
                        "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\"/>", {}};
  home_.writeSettings({&fetch}, "mailpollinterval=\"500\"",
                      "<folder id=\"5\" name=\"" + home_.path(QStringLiteral("attach/")).toUtf8() + "\"/>\n");
  VandrelProcess vandrel(home_.folder(), serviceArguments);
  // Both mails must leave the server, the one without a usable name as well: it is kept whole on
  // disk and need not be fetched again.
  ASSERT_TRUE(eventually([&] { return mailsOnServer() == 0; }, 60'000)) << home_.trace().toStdString();
  ServiceHome::stop(vandrel);
  EXPECT_EQ(testsupport::readFile(home_.path(QStringLiteral("attach/Job 7/next.pdf"))), QByteArray("%PDF-next"));
  EXPECT_TRUE(home_.userLog().contains(QStringLiteral("is not a plain file name (the mail is kept whole)")))
      << home_.userLog().toStdString();
  const QStringList everywhere = filesBelow(home_.folder());
  // Neither in attach nor beside it may the attachment of the first mail turn up as a file. It
  // exists just inside the one .eml counted next.
  EXPECT_TRUE(everywhere.filter(QStringLiteral("report.pdf")).isEmpty()) << everywhere.join(u',').toStdString();
  EXPECT_EQ(everywhere.filter(QRegularExpression(QStringLiteral("\\.eml$"))).size(), 1) << everywhere.join(u',').toStdString();
}

// Content that names its mail, `size` bytes long.
QByteArray attachmentOf(int mail, qsizetype size) {
  // The same arguments give the same bytes, so a test can build the seeded mail and the expected
  // content in separate calls. attachmentOf(1, 2000) is the 7 bytes of "%PDF-1" with its line end
  // and 1,993 generated ones. A size below that first line is not honoured: the line comes back
  // whole.
  QByteArray content = "%PDF-" + QByteArray::number(mail) + '\n';
  for (quint32 x = quint32(mail) * 2654435761u; content.size() < size;) {
    // Unsigned arithmetic wraps at 32 bits by definition, so the sequence is the same on every
    // platform. The top byte is used because the low bits of such a generator repeat after short
    // periods.
    x = x * 1664525u + 1013904223u;
    content += char(x >> 24);
  }
  return content;
}

// What the attachments folder holds: each file's path below it and its content.
std::map<QString, QByteArray> attachmentsBelow(const QString& folder) {
  // Keyed by path, so two trees compare with == whatever the order of listing. Hidden files are
  // left out, as filesBelow does not list them.
  std::map<QString, QByteArray> found;
  for (const QString& name : filesBelow(folder)) found[name] = testsupport::readFile(folder + u'/' + name);
  return found;
}

// Twice the connection is cut in the middle of the big mail (a forwarder
// between the worker and dovecot), then the service restarts: each mail is
// delivered once and whole.
TEST_F(FetchService, ASessionCutDuringADownloadDeliversNothingTruncatedAndNothingTwice) {
  // The sizes are chosen around the forwarder's cut after 2,000,000 bytes: the small mail fits
  // well before it, while the big attachment of 4,194,304 bytes cannot get through, so the cut
  // falls inside the big mail.
  const QByteArray small = attachmentOf(1, 2'000);
  const QByteArray big = attachmentOf(2, 4 << 20);
  startDovecot({mailtest::mailWith("order-4711", "Order", {{"order-4711.pdf", small}}),
                mailtest::mailWith("big20", "Big", {{"big20.pdf", big}})});
  QDir().mkpath(home_.path(QStringLiteral("attach")));
  // Started after startDovecot, as it needs the mailbox's port. It cuts two sessions and lets
  // later ones through, so the test can both break the download and finish it.
  PeerProcess forwarder(QStringLiteral("cutting_forwarder.py"),
                        {QStringLiteral("--to"), QString::number(mailbox_.tlsPort()), QStringLiteral("--cut-after"),
                         QStringLiteral("2000000"), QStringLiteral("--cut-sessions"), QStringLiteral("2")});
  // The worker gets the forwarder's port instead of the mailbox's. mailsOnServer still asks the
  // mailbox and is not touched by the cuts.
  const CheckCase fetch{"Fetch", actiontest::noProjectCode, mailFolder(subfolderBySubject(), forwarder.port()),
                        "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\"/>", {}};
  const auto writeSettings = [&] {
    home_.writeSettings({&fetch}, "mailpollinterval=\"500\"",
                        "<folder id=\"5\" name=\"" + home_.path(QStringLiteral("attach/")).toUtf8() + "\"/>\n");
  };
  writeSettings();
  {
    // The block ends the first process before the second one is started on the same folder.
    VandrelProcess vandrel(home_.folder(), serviceArguments);
    // The forwarder reports each cut in its output, so the restart comes after both cuts have
    // happened and not just after some time has passed.
    ASSERT_TRUE(eventually([&] { return forwarder.output().count(QStringLiteral("CUT")) == 2; }, 60'000))
        << home_.trace().toStdString();
    ServiceHome::stop(vandrel);
  }
  // A run writes the settings file back without the attachments folder
  // (a folder only a mail folder refers to): the restart gets it again.
  writeSettings();
  {
    VandrelProcess vandrel(home_.folder(), serviceArguments);
    ASSERT_TRUE(eventually([&] { return mailsOnServer() == 0; }, 60'000)) << home_.trace().toStdString();
    // The server empties the box at QUIT, before the worker has read the
    // answer and logged the deletions: a stop now would cut that short.
    EXPECT_TRUE(eventually([&] {
      // One line for each of the two mails, counted over both runs, since the small mail may have
      // been deleted in either.
      return testsupport::readFile(home_.path(QStringLiteral("Mail.log")))
                 .count("Deleting message from server after it was downloaded successfully") == 2;
    }));
    ServiceHome::stop(vandrel);
  }
  const std::map<QString, QByteArray> expected{{QStringLiteral("order-4711/order-4711.pdf"), small},
                                               {QStringLiteral("big20/big20.pdf"), big}};
  std::map<QString, QByteArray> attachments = attachmentsBelow(home_.path(QStringLiteral("attach")));
  // A text file with the mail's subject and sender lies beside the attachments. It is taken out,
  // so the comparison is about the attachments alone.
  std::erase_if(attachments, [](const auto& file) { return file.first.endsWith(QStringLiteral(".txt")); });
  // Compared inside EXPECT_TRUE so that a failure prints the file names and not megabytes of
  // content. The map comparison catches a missing file, an extra one and a truncated one alike.
  EXPECT_TRUE(attachments == expected) << filesBelow(home_.path(QStringLiteral("attach"))).join(u',').toStdString();
  const QByteArray mailLog = testsupport::readFile(home_.path(QStringLiteral("Mail.log")));
  // Exactly two: a third line would mean that one mail was downloaded to the end and deleted
  // twice.
  EXPECT_EQ(mailLog.count("Deleting message from server after it was downloaded successfully"), 2) << mailLog.constData();
}

// The service is killed (SIGKILL) ten times at random moments while it
// fetches, then runs to the end: every mail arrives exactly once and whole,
// and no temporary file is left.
TEST_F(FetchService, MailsArriveExactlyOnceAcrossHardKills) {
  constexpr int mails = 12;
  QList<QByteArray> seeded;
  std::map<QString, QByteArray> expected;
  for (int i = 1; i <= mails; ++i) {
    // The number is padded to two digits, which gives mail-01 to mail-12, and each subject becomes
    // the name of a subfolder of its own.
    const QString subject = QStringLiteral("mail-%1").arg(i, 2, 10, QLatin1Char('0'));
    expected[subject + QStringLiteral("/a.pdf")] = attachmentOf(i, 300'000);
    seeded << mailtest::mailWith(subject.toLatin1(), "Text of " + subject.toLatin1(), {{"a.pdf", attachmentOf(i, 300'000)}});
  }
  startDovecot(seeded);
  QDir().mkpath(home_.path(QStringLiteral("attach")));
  const CheckCase fetch{"Fetch", actiontest::noProjectCode, mailFolder(subfolderBySubject()),
                        "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\"/>", {}};
  // A run writes the settings file back without the attachments folder (a
  // folder only a mail folder refers to): every start gets it again.
  const auto writeSettings = [&] {
    // A shorter poll interval than in the other tests, so each of the eleven runs soon has a
    // session with the server.
    home_.writeSettings({&fetch}, "mailpollinterval=\"200\"",
                        "<folder id=\"5\" name=\"" + home_.path(QStringLiteral("attach/")).toUtf8() + "\"/>\n");
  };
  // The seed differs from run to run and is printed with any failure, so the same delays can be
  // drawn again. The service's own timing still varies, so a seed does not repeat a run exactly.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 random(seed);
  for (int kill = 0; kill < 10; ++kill) {
    // The trace keeps the lines of earlier runs, so the sessions so far are counted before the
    // start. The wait below then asks for more than that and is not satisfied by an old line.
    const qsizetype sessions = home_.trace().count(QStringLiteral("fetchMail 127.0.0.1 contains"));
    writeSettings();
    VandrelProcess vandrel(home_.folder(), serviceArguments);
    // A moment somewhere in the session: before, during or after a mail.
    ASSERT_TRUE(eventually([&] { return home_.trace().count(QStringLiteral("fetchMail 127.0.0.1 contains")) > sessions; },
                           30'000));
    // The delay is drawn from 0 to 1500 ms, both ends included, and counts from the moment the
    // session has seen the mailbox.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 1500)(random)));
    vandrel.kill();
    // The next round must not start while the killed process still exists, or two of them could
    // work on one folder and mailbox. Its exit code is ignored, as a killed process has no regular
    // one.
    vandrel.waitForExit();
  }
  writeSettings();
  {
    // Up and through a session of its own that found the mailbox empty.
    const QString empty = QStringLiteral("fetchMail 127.0.0.1 contains 0 mails");
    // One of the killed runs may have found the mailbox empty already, so just a new line of this
    // kind counts for the last run.
    const qsizetype before = home_.trace().count(empty);
    VandrelProcess vandrel(home_.folder(), serviceArguments);
    ASSERT_TRUE(eventually([&] { return home_.trace().count(empty) > before; }, 60'000)) << home_.trace().toStdString();
    ServiceHome::stop(vandrel);
  }
  EXPECT_EQ(mailsOnServer(), 0);
  std::map<QString, QByteArray> attachments = attachmentsBelow(home_.path(QStringLiteral("attach")));
  std::erase_if(attachments, [](const auto& file) { return file.first.endsWith(QStringLiteral(".txt")); });
  QStringList names;
  for (const auto& [name, content] : attachments) names << name;
  // Twelve paths with twelve contents: a lost mail, a half-written file and a second copy under
  // another name each make the maps differ.
  EXPECT_TRUE(attachments == expected) << names.join(u',').toStdString();
  // Hidden temporary files of the safe writer included.
  const QStringList temporary = testsupport::hiddenTemporaryFilesBelow(home_.folder());
  EXPECT_TRUE(temporary.isEmpty()) << temporary.join(u',').toStdString();
}

// Several attachments: option 1 writes a metadata file per attachment,
// option 2 names the attachments and the one metadata file by the time stamp.
TEST_F(FetchService, TheMultipleOptionDecidesTheNamesOfAttachmentsAndMetadata) {
  // `names` is matched against all file names of the folder joined by commas, so it fixes how many
  // files there are as well as what they are called.
  struct Case {
    const char* option;
    const char* names;  // the folder's files, as a pattern
  };
  // With option 1 the attachments are numbered 000 and 001 but the metadata files 001 and 002.
  // With option 2 the 4711 from the rule is not used, and the back reference \1 demands the same
  // time stamp in all three names.
  const Case cases[] = {
      {"1", "^4711-000\\.pdf,4711-001\\.pdf,4711-001\\.xml,4711-002\\.xml$"},
      {"2", "^(mail_\\d{6})-001\\.pdf,\\1-002\\.pdf,\\1\\.xml$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    // Each option gets its own home and mailbox, because the folder's complete content is compared
    // and files of the other round would spoil it. The fixture's own pair is not used here.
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
    // The patterns name the files in a fixed order, so this relies on filesIn listing them by
    // name.
    const QStringList written = filesIn(home.path(QStringLiteral("in-Fetch")));
    EXPECT_TRUE(QRegularExpression(QLatin1String(c.names)).match(written.join(u',')).hasMatch())
        << written.join(u',').toStdString();
    // Option 1 goes through here twice and option 2 once. Every metadata file must carry the
    // subject, not just the first.
    for (const QString& name : written.filter(QStringLiteral(".xml"))) {
      EXPECT_TRUE(testsupport::readFile(home.path(QStringLiteral("in-Fetch/") + name))
                      .contains("<item_property item_property_id=\"90\" data=\"Order 4711\"/>"))
          << name.toStdString();
    }
  }
}

// A forwarded mail (message/rfc822 without a file name) arrives as the mail
// itself in an .eml file that a "*.*" template takes; the invitation beside
// it keeps its own name under a rule on the attachment's name.
TEST_F(FetchService, AForwardedMailArrivesAsEmlAndItsSiblingKeepsItsName) {
  // The blank line after the date ends the inner headers. They have to come out as the first lines
  // of the .eml file.
  const QByteArray inner = "From: Bo <bo@example.com>\r\nTo: anna@example.com\r\nSubject: The original\r\n"
                           "Date: Sun, 13 Dec 2026 10:00:00 +0000\r\n\r\nThe forwarded text.\r\n";
  // Written by hand, because the case needs a message/rfc822 part without any file name. The parts
  // are separated by CRLF and the boundary, and the inner mail's last line end serves as the one
  // before the next boundary.
  const QByteArray mail = "From: \"Anna Berg\" <anna@example.com>\r\nTo: orders@example.com\r\nSubject: Fwd: The original\r\n"
                          "Date: Mon, 14 Dec 2026 09:30:00 +0000\r\nMIME-Version: 1.0\r\n"
                          "Content-Type: multipart/mixed; boundary=\"XYZ\"\r\n\r\n"
                          "--XYZ\r\nContent-Type: text/plain\r\n\r\nSee below.\r\n"
                          "--XYZ\r\nContent-Type: message/rfc822\r\nContent-Disposition: inline\r\n\r\n" + inner +
                          "--XYZ\r\nContent-Type: text/calendar; name=\"invite.ics\"\r\n"
                          "Content-Disposition: attachment; filename=\"invite.ics\"\r\n\r\nBEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"
                          "--XYZ--\r\n";
  startDovecot({mail});
  const CheckCase fetch{"Fetch", "extension=\"*.*\" nopccheck=\"1\" pnall=\"1\"",
                        mailFolder("emailtimestamp=\"mail_%H%M%S\" filenameid=\"0\" filenameregex=\".*\" filenamefield=\"3\""),
                        "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\"/>", {}};
  home_.writeSettings({&fetch}, "mailpollinterval=\"500\"");
  VandrelProcess vandrel(home_.folder(), serviceArguments);
  const QString out = home_.path(QStringLiteral("out"));
  ASSERT_TRUE(eventually([&] { return filesIn(out).size() == 2; }, 60'000)) << home_.trace().toStdString();
  QStringList delivered = filesIn(out);
  // After sorting, "invite.ics" comes before "mail_...", so first() and last() tell the two files
  // apart.
  delivered.sort();
  // The forwarded part has no name for the rule to work on, so it falls back to the time stamp
  // with a counter.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^mail_\\d{6}-001\\.eml$")).match(delivered.last()).hasMatch())
      << delivered.join(u',').toStdString();
  EXPECT_EQ(delivered.first(), QStringLiteral("invite.ics"));
  const QByteArray forwarded = testsupport::readFile(out + QLatin1Char('/') + delivered.last());
  EXPECT_TRUE(forwarded.startsWith("From: Bo <bo@example.com>\r\n")) << forwarded.constData();
  EXPECT_TRUE(forwarded.contains("Subject: The original\r\n"));
  EXPECT_TRUE(forwarded.contains("The forwarded text."));
  // The part's own headers describe the wrapping and must not be written into the file, or a mail
  // program would not see the forwarded mail as such.
  EXPECT_FALSE(forwarded.contains("message/rfc822"));
  // Both files must have left the hot folder. A file without an extension would have stayed
  // behind, since the template asks for "*.*".
  EXPECT_TRUE(filesIn(home_.path(QStringLiteral("in-Fetch"))).isEmpty());
  EXPECT_TRUE(eventually([&] { return mailsOnServer() == 0; }, 10'000));
  ServiceHome::stop(vandrel);
}

// A mail over 100,000,000 bytes is kept whole and leaves the server; an
// attachment declared larger fails the check and its mail stays.
TEST_F(FetchService, MailsAndAttachmentsOverAHundredMegabytesAreNotParsed) {
  // The attachment really holds just the 10 bytes "%PDF-small" but declares size=200000000, so the
  // refusal must come from the declared size and the test needs no second huge mail.
  const QByteArray declaredLarge =
      "From: anna@example.com\r\nSubject: Large\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"XYZ\"\r\n\r\n--XYZ\r\n"
      "Content-Type: application/pdf; size=200000000\r\nContent-Disposition: attachment; filename=\"huge.pdf\"\r\n\r\n"
      "%PDF-small\r\n--XYZ--\r\n";
  // Base64 in lines of 76 characters, as mail programs write it.
  QByteArray wholeLarge = "From: anna@example.com\r\nSubject: Whole\r\nMIME-Version: 1.0\r\n"
                          "Content-Type: application/pdf\r\nContent-Transfer-Encoding: base64\r\n\r\n";
  // 57 bytes become 76 Base64 characters, 78 bytes with the line end. The loop below therefore
  // stops at most 78 bytes above the limit.
  const QByteArray line = QByteArray(57, 'x').toBase64() + "\r\n";
  while (wholeLarge.size() <= 100'000'000) wholeLarge += line;
  ASSERT_GT(wholeLarge.size(), 100'000'000);
  // The oversized mail comes first, so the check of the second one also shows that the session
  // goes on after it.
  startDovecot({wholeLarge, declaredLarge});
  const CheckCase fetch{"Fetch", actiontest::noProjectCode,
                        mailFolder("emailtimestamp=\"mail_%H%M%S\" filenameregex=\".*\" filenamefield=\"0\""),
                        "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\"/>", {}};
  home_.writeSettings({&fetch}, "mailpollinterval=\"500\"");
  VandrelProcess vandrel(home_.folder(), serviceArguments);
  const QString mailLog = home_.path(QStringLiteral("Mail.log"));
  // Waits for the refusal to be logged twice: the mail stays on the server, so the next session
  // meets it again. The longer limit allows for the transfer of the 100 MB mail.
  ASSERT_TRUE(eventually(
      [&] {
        return testsupport::readFile(mailLog).count("Maximum size for attached file in mail is 100 mb huge.pdf size is "
                                                    "200000000") >= 2;
      },
      90'000))
      << testsupport::readFile(mailLog).toStdString();
  const QStringList kept = filesIn(home_.path(QStringLiteral("in-Fetch")));
  // Just the first mail leaves a file. The refused attachment must not appear, not even in part.
  ASSERT_EQ(kept.size(), 1) << kept.join(u',').toStdString();
  EXPECT_TRUE(kept.first().endsWith(QStringLiteral(".eml")));
  // Equal length shows that the kept mail was not cut at the limit. The content itself is not
  // compared.
  EXPECT_EQ(QFileInfo(home_.path(QStringLiteral("in-Fetch/")) + kept.first()).size(), wholeLarge.size());
  EXPECT_TRUE(testsupport::readFile(mailLog).contains("Mail larger than 100 mb cannot be processed, eml file saved to "));
  // The one left is the mail with the declared size, which is not deleted because its attachment
  // was not delivered.
  EXPECT_EQ(mailsOnServer(), 1);
  EXPECT_TRUE(filesIn(home_.path(QStringLiteral("out"))).isEmpty());
  ServiceHome::stop(vandrel);
}

}  // namespace
