/*
 * Checks the way of a crash dump from a crashed program to an FTP server, at two levels. The
 * process tests write a profile and a settings file into a program folder, start the program with
 * a forced crash, follow its trace output until the upload is reported, then unpack the zip the
 * server received. The other tests call the uploader directly inside the test process, with
 * hand-filled settings, and compare the list lines, the progress and the files left on the server.
 * In both, the peer must run first, because its port goes into the settings.
 */
#include "app/cipher/PasswordCipher.h"
#include "engine/crash/ZipFtpCrashReportUploader.h"
#include "platform/Event.h"
#include "platform/IniProfile.h"

#include "support/ChildProcess.h"
#include "support/PeerProcess.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDir>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The [Crash] section of Vandrel.ini in `home`: the dump server at
// 127.0.0.1:`port`, its certificate trusted through `caFile`.
void writeDumpServer(const testsupport::ProgramFolder& home, int port, const QString& user, const QString& password,
                     const QString& caFile) {
  platform::IniProfile profile(home.file(QStringLiteral("Vandrel.ini")));
  profile.writeString(QStringLiteral("Crash"), QStringLiteral("dumphost"), QStringLiteral("127.0.0.1"));
  profile.writeInt(QStringLiteral("Crash"), QStringLiteral("dumpport"), port);
  profile.writeString(QStringLiteral("Crash"), QStringLiteral("dumpuser"), user);
  // Callers pass the plain password; only its encoded form reaches the profile. A login succeeds
  // only if the program gets back the same text the peer was started with.
  profile.writeString(QStringLiteral("Crash"), QStringLiteral("dumppasswordc2"), encodePassword(password));
  // No dumpplainftp entry is written here, the name the uploader prints when it sends without TLS.
  // The callers give their peers a certificate, and this entry lets the program check it.
  profile.writeString(QStringLiteral("Crash"), QStringLiteral("dumpcafile"), caFile);
}

// The text of the one dump zip in `serverRoot` (empty when there is none or it is broken).
QByteArray uploadedDump(const QString& serverRoot) {
  const QStringList zips = QDir(serverRoot).entryList({QStringLiteral("Vandrel*.zip")}, QDir::Files);
  // Two matching zips count as a failure just like none, so a dump uploaded twice under different
  // names also shows up as empty text in the callers.
  if (zips.size() != 1) return {};
  // With -p, unzip writes the contents of the members to standard output and no file names, so
  // callers can search the dump text directly. A zip cut short lacks the directory at its end,
  // which makes unzip exit with an error.
  const testsupport::ProgramRun unzip =
      testsupport::runProgram(QStringLiteral("unzip"), {QStringLiteral("-p"), QDir(serverRoot).filePath(zips[0])});
  return unzip.exitCode == 0 ? unzip.output : QByteArray();
}

}  // namespace

TEST(CrashUpload, TheNextStartUploadsTheZippedDumpWithoutPasswordsOverTls) {
  // Locals are destroyed in reverse order, so the folders declared here outlive the peer and the
  // program objects that use them.
  testsupport::ProgramFolder home;
  QTemporaryDir serverRoot, certificates;
  QString error;
  ASSERT_TRUE(testsupport::makeLocalCertificate(certificates.path(), &error)) << error.toStdString();
  testsupport::PeerProcess server(
      QStringLiteral("ftp_peer.py"),
      {QStringLiteral("--root"), serverRoot.path(), QStringLiteral("--user"), QStringLiteral("dumps"),
       QStringLiteral("--password"), QStringLiteral("d%mp"), QStringLiteral("--cert"),
       certificates.filePath(QStringLiteral("cert.pem")), QStringLiteral("--key"), certificates.filePath(QStringLiteral("key.pem"))});
  writeDumpServer(home, server.port(), QStringLiteral("dumps"), QStringLiteral("d%mp"),
                  certificates.filePath(QStringLiteral("cert.pem")));
  // The username sits beside the marker password on purpose of comparison: finding anna in the
  // dump shows that these settings got there, so a missing SECRETVALUE means it was left out. The
  // file must exist before the program starts below.
  testsupport::writeFile(home.file(QStringLiteral("Vandrel.XML")),
                         R"(<vandrel type="vandrel_setup" username="anna" passwordc2="SECRETVALUE" uploaddmp="1"/>)");

  testsupport::VandrelProcess vandrel(home.path(), {QStringLiteral("-testcrash"), QStringLiteral("-multivandrel")});
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting Vandrel after crash"), 60'000));
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("InitInstace finished\n"), 60'000));
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("uploaded"), 60'000));
  vandrel.terminate();
  EXPECT_EQ(vandrel.waitForExit(), 0);

  const QByteArray content = uploadedDump(serverRoot.path());
  EXPECT_TRUE(content.contains("Signal: 11 (SIGSEGV)")) << "the dump is in the zip";
  EXPECT_TRUE(content.contains("username=\"anna\""));
  // An empty content would pass this check too; it carries weight only together with the two
  // positive checks above.
  EXPECT_FALSE(content.contains("SECRETVALUE"));
  // This is the other password, the one for the FTP login, which must not appear in plain form in
  // the program's log.
  EXPECT_FALSE(testsupport::readFile(home.file(QStringLiteral("debugLog.txt"))).contains("d%mp"));
}

// The restarted service uploads its dump over FTPS to a TLS peer that
// breaks off: vsftpd as shipped (a data connection must resume the control
// connection's session, TLS 1.3), and a server that closes the first data
// connection in the middle of the upload. The service goes on running and
// the dump arrives whole, at once or at the next attempt.
struct DumpServerCase {
  // Becomes the last part of the test's name, so it must be unique among the cases and made of
  // letters and digits, as GoogleTest demands.
  const char* name;
  bool vsftpd;  // else ftp_peer.py cutting the first transfer after 1,000 bytes
};

class CrashUploadServiceTest : public testing::TestWithParam<DumpServerCase> {};

TEST_P(CrashUploadServiceTest, ATlsPeerThatBreaksOffLeavesTheServiceRunningAndTheDumpArrives) {
  const DumpServerCase c = GetParam();
  // Skips just the vsftpd case; the cut transfer runs on machines without vsftpd as well.
  if (c.vsftpd && !QFile::exists(QStringLiteral("/usr/sbin/vsftpd"))) GTEST_SKIP() << "vsftpd is not installed";
  testsupport::ProgramFolder home;
  QTemporaryDir serverRoot, certificates;
  QString error;
  ASSERT_TRUE(testsupport::makeLocalCertificate(certificates.path(), &error)) << error.toStdString();
  const QString cert = certificates.filePath(QStringLiteral("cert.pem"));
  const QString key = certificates.filePath(QStringLiteral("key.pem"));
  // The server's working folder lies under the certificates, not under serverRoot, so the search
  // for the uploaded zip sees nothing of it. The ftp_peer.py case leaves it unused.
  QDir().mkpath(certificates.filePath(QStringLiteral("vsftpd")));
  // Replaces the whole permission set, leaving 0700. The test needs read and search rights itself
  // later, to list and unpack the zip.
  QFile::setPermissions(serverRoot.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  const QString user = c.vsftpd ? QStringLiteral("anonymous") : QStringLiteral("dumps");
  // Exactly one transfer is cut, so the second attempt can finish. A higher drop count would use
  // up further attempts of the uploader.
  testsupport::PeerProcess server(
      c.vsftpd ? QStringLiteral("vsftpd_peer.py") : QStringLiteral("ftp_peer.py"),
      c.vsftpd ? QStringList{QStringLiteral("--folder"), certificates.filePath(QStringLiteral("vsftpd")), QStringLiteral("--root"),
                             serverRoot.path(), QStringLiteral("--cert"), cert, QStringLiteral("--key"), key}
               : QStringList{QStringLiteral("--root"), serverRoot.path(), QStringLiteral("--user"), user,
                             QStringLiteral("--password"), QStringLiteral("pw"), QStringLiteral("--cert"), cert,
                             QStringLiteral("--key"), key, QStringLiteral("--drop-after"), QStringLiteral("1000"),
                             QStringLiteral("--drop-count"), QStringLiteral("1")});
  writeDumpServer(home, server.port(), user, QStringLiteral("pw"), cert);
  testsupport::writeFile(home.file(QStringLiteral("Vandrel.XML")), R"(<vandrel type="vandrel_setup" uploaddmp="1"/>)");

  testsupport::VandrelProcess vandrel(home.path(), testsupport::serviceArguments + QStringList{QStringLiteral("-testcrash")});
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting Vandrel after crash"), 60'000));
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("uploaded"), 60'000))
      << testsupport::readFile(home.file(QStringLiteral("debugLog.txt"))).right(3000).toStdString();
  // The cut attempt failed as an error of its own, and the next one went through.
  if (!c.vsftpd) {
    // The vsftpd case neither demands nor forbids this line, since its dump may go through at the
    // first attempt.
    EXPECT_TRUE(testsupport::readFile(home.file(QStringLiteral("debugLog.txt"))).contains("Error in upload dump : "));
  }
  // Still serving: a stop ends it cleanly.
  vandrel.terminate();
  EXPECT_EQ(vandrel.waitForExit(), 0);
  // This also proves the dump is whole: a leftover of 1,000 bytes would not unpack, and a second
  // zip beside it would break the one-zip rule, both giving empty text.
  EXPECT_TRUE(uploadedDump(serverRoot.path()).contains("Signal: 11 (SIGSEGV)"));
}

INSTANTIATE_TEST_SUITE_P(Servers, CrashUploadServiceTest,
                         testing::Values(DumpServerCase{"vsftpdReuseRequired", true}, DumpServerCase{"cutMidUpload", false}),
                         [](const testing::TestParamInfo<DumpServerCase>& caseInfo) { return std::string(caseInfo.param.name); });

namespace {

// The list lines of one upload.
struct Listed {
  QStringList lines;
  // The returned function holds a pointer to this object, so the object must stay in place and
  // alive for as long as the uploader may call it.
  CrashReportUploader::ListLine callback() {
    return [this](const QString& line) { lines << line; };
  }
};

}  // namespace

TEST(CrashUpload, APartlyUploadedDumpIsReplacedAndAWholeOneIsNotSentAgain) {
  testsupport::ProgramFolder home;
  QTemporaryDir serverRoot;
  testsupport::PeerProcess server(QStringLiteral("ftp_peer.py"), {QStringLiteral("--root"), serverRoot.path()});
  const QByteArray dump(100'000, 'd');
  const QString local = home.file(QStringLiteral("Vandrel26_0101_120000.zip"));
  testsupport::writeFile(local, dump);
  // Same name as the local file but 1,000 of its 100,000 bytes, which is how the uploader can tell
  // an unfinished upload from a finished one.
  testsupport::writeFile(serverRoot.filePath(QStringLiteral("Vandrel26_0101_120000.zip")), dump.left(1000));
  DumpServerSettings settings;
  settings.host = QStringLiteral("127.0.0.1");
  settings.port = server.port();
  settings.user = QStringLiteral("vandrel");
  settings.password = QStringLiteral("secret");
  settings.allowPlainFtp = true;  // the test server speaks plain FTP
  platform::Event stop(false, false);
  ZipFtpCrashReportUploader uploader;

  Listed first;
  std::vector<int> percents;
  // The second half of the test needs the complete file on the server, so a failure here ends the
  // test.
  ASSERT_TRUE(uploader.upload(local, settings, stop, first.callback(), [&](int percent) { percents.push_back(percent); }))
      << first.lines.join(u'|').toStdString();
  // From 0 to 100 in 16,000-byte steps: the dialog's bar follows the chunks.
  EXPECT_EQ(percents, (std::vector<int>{0, 16, 32, 48, 64, 80, 96, 100}));
  // The comparison covers order and count: the leftover is deleted before the new file is opened,
  // and an extra line would fail the test.
  EXPECT_EQ(first.lines, (QStringList{QStringLiteral("The dump server offers no TLS, sending without it (dumpplainftp)"),
                                      QStringLiteral("Opened FTP server"),
                                      QStringLiteral("Deleting partially uploaded file on server"),
                                      QStringLiteral("Opened file on dump server: Vandrel26_0101_120000.zip"),
                                      QStringLiteral("Starting transfer")}));
  // Appending to the leftover instead of replacing it would give 101,000 bytes and fail here.
  EXPECT_EQ(testsupport::readFile(serverRoot.filePath(QStringLiteral("Vandrel26_0101_120000.zip"))), dump);

  Listed second;
  // Name and size now match, so the upload counts as a success though nothing is sent. It still
  // connects anew, hence the same first two lines, but neither a deletion nor a transfer follows.
  ASSERT_TRUE(uploader.upload(local, settings, stop, second.callback(), [](int) {}));
  EXPECT_EQ(second.lines, (QStringList{QStringLiteral("The dump server offers no TLS, sending without it (dumpplainftp)"),
                                       QStringLiteral("Opened FTP server")}));
  EXPECT_TRUE(testsupport::readFile(home.file(QStringLiteral("debugLog.txt")))
                  .contains("found file with the correct name and size on dump ftp, skipping upload"));
}

TEST(CrashUpload, FromTheSecondAttemptTheProxyCarriesTheLoginAndFiveFailuresGiveUp) {
  testsupport::ProgramFolder home;
  const QString record = home.file(QStringLiteral("proxy.txt"));
  testsupport::PeerProcess proxy(QStringLiteral("ftp_proxy_fake.py"), {QStringLiteral("--record"), record});
  const QString local = home.file(QStringLiteral("Vandrel26_0101_120000.zip"));
  testsupport::writeFile(local, "zip");
  DumpServerSettings settings;
  settings.host = QStringLiteral("127.0.0.1");
  // Makes the first, direct attempt fail, which is what brings the proxy into play.
  settings.port = 1;  // nothing listens
  settings.user = QStringLiteral("dumps");
  settings.proxyHost = QStringLiteral("127.0.0.1");
  settings.proxyPort = proxy.port();
  settings.allowPlainFtp = true;  // the proxy fake speaks plain FTP
  platform::Event stop(false, false);
  ZipFtpCrashReportUploader uploader;
  Listed listed;

  EXPECT_FALSE(uploader.upload(local, settings, stop, listed.callback(), [](int) {}));
  // Guards the front() and back() calls below, which need a list that is not empty.
  ASSERT_FALSE(listed.lines.isEmpty());
  EXPECT_TRUE(listed.lines.front().startsWith(QStringLiteral("Error (number "))) << listed.lines.front().toStdString();
  // filter counts lines that contain the text, count those equal to it. Five failures leave only
  // four further attempts, so the fifth gives a "Retry " line but no "Trying again at once".
  EXPECT_EQ(listed.lines.filter(QStringLiteral("Retry ")).size(), 5);
  EXPECT_EQ(listed.lines.count(QStringLiteral("Trying again at once")), 4);
  EXPECT_EQ(listed.lines.back(), QStringLiteral("Error uploading dump, dump wont be uploaded"));
  // Attempts 2 to 5 logged in through the proxy with user@host.
  EXPECT_EQ(testsupport::readLines(record).filter(QStringLiteral("USER dumps@127.0.0.1")).size(), 4)
      << testsupport::readLines(record).join(u'|').toStdString();
}

// A dump server without TLS gets nothing unless the profile allows plain FTP.
TEST(CrashUpload, PlainFtpOnlyWhenTheSettingAllowsIt) {
  QTemporaryDir serverRoot, local;
  testsupport::PeerProcess server(QStringLiteral("ftp_peer.py"),
                                  {QStringLiteral("--root"), serverRoot.path(), QStringLiteral("--user"),
                                   QStringLiteral("dumps"), QStringLiteral("--password"), QStringLiteral("pw")});
  const QString zip = local.filePath(QStringLiteral("Vandrel10_0628_121748.zip"));
  testsupport::writeFile(zip, "zipped dump");
  DumpServerSettings settings;
  settings.host = QStringLiteral("127.0.0.1");
  settings.port = server.port();
  settings.user = QStringLiteral("dumps");
  settings.password = QStringLiteral("pw");
  platform::Event stop(true, false);
  // The refused run must come first: both share one server folder, and a file left by the allowed
  // run would make the check for its absence fail.
  for (const bool allowed : {false, true}) {
    SCOPED_TRACE(allowed);
    settings.allowPlainFtp = allowed;
    QStringList lines;
    // A new uploader for each run, so the second starts with no state from the refused one.
    ZipFtpCrashReportUploader uploader;
    EXPECT_EQ(uploader.upload(zip, settings, stop, [&lines](const QString& line) { lines << line; }, [](int) {}), allowed)
        << lines.join(u'\n').toStdString();
    EXPECT_EQ(QFileInfo::exists(serverRoot.filePath(QStringLiteral("Vandrel10_0628_121748.zip"))), allowed);
    // Expected in both runs: the missing TLS is reported whether the upload is then refused or
    // goes on in plain FTP.
    EXPECT_TRUE(lines.join(u'\n').contains(QStringLiteral("offers no TLS")));
  }
}
