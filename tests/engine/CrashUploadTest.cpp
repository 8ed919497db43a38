#include "app/PasswordCipher.h"
#include "engine/crash/ZipFtpCrashReportUploader.h"
#include "platform/Event.h"
#include "platform/IniProfile.h"

#include "support/PeerProcess.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

TEST(CrashUpload, TheNextStartUploadsTheZippedDumpWithoutPasswordsOverTls) {
  testsupport::ProgramFolder home;
  QTemporaryDir serverRoot, certificates;
  QString error;
  ASSERT_TRUE(testsupport::makeLocalCertificate(certificates.path(), &error)) << error.toStdString();
  testsupport::PeerProcess server(
      QStringLiteral("ftp_peer.py"),
      {QStringLiteral("--root"), serverRoot.path(), QStringLiteral("--user"), QStringLiteral("dumps"),
       QStringLiteral("--password"), QStringLiteral("d%mp"), QStringLiteral("--cert"),
       certificates.filePath(QStringLiteral("cert.pem")), QStringLiteral("--key"), certificates.filePath(QStringLiteral("key.pem"))});
  {
    platform::IniProfile profile(home.file(QStringLiteral("Vandrel.ini")));
    profile.writeString(QStringLiteral("Crash"), QStringLiteral("dumphost"), QStringLiteral("127.0.0.1"));
    profile.writeInt(QStringLiteral("Crash"), QStringLiteral("dumpport"), server.port());
    profile.writeString(QStringLiteral("Crash"), QStringLiteral("dumpuser"), QStringLiteral("dumps"));
    profile.writeString(QStringLiteral("Crash"), QStringLiteral("dumppasswordc2"), encodePassword(QStringLiteral("d%mp")));
    profile.writeString(QStringLiteral("Crash"), QStringLiteral("dumpcafile"), certificates.filePath(QStringLiteral("cert.pem")));
  }
  testsupport::writeFile(home.file(QStringLiteral("Vandrel.XML")),
                         R"(<vandrel type="vandrel_setup" username="anna" passwordc2="SECRETVALUE"/>)");

  testsupport::VandrelProcess vandrel(home.path(), {QStringLiteral("-testcrash"), QStringLiteral("-multivandrel")});
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting Vandrel after crash"), 60'000));
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("InitInstace finished\n"), 60'000));
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("uploaded"), 60'000));
  vandrel.terminate();
  EXPECT_EQ(vandrel.waitForExit(), 0);

  const QStringList zips = QDir(serverRoot.path()).entryList({QStringLiteral("Vandrel*.zip")}, QDir::Files);
  ASSERT_EQ(zips.size(), 1);
  QProcess unzip;
  unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), serverRoot.filePath(zips[0])});
  ASSERT_TRUE(unzip.waitForFinished(30'000));
  const QByteArray content = unzip.readAllStandardOutput();
  EXPECT_TRUE(content.contains("Signal: 11 (SIGSEGV)")) << "the dump is in the zip";
  EXPECT_TRUE(content.contains("username=\"anna\""));
  EXPECT_FALSE(content.contains("SECRETVALUE"));
  EXPECT_FALSE(testsupport::readFile(home.file(QStringLiteral("debugLog.txt"))).contains("d%mp"));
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
  for (const bool allowed : {false, true}) {
    SCOPED_TRACE(allowed);
    settings.allowPlainFtp = allowed;
    QStringList lines;
    ZipFtpCrashReportUploader uploader;
    EXPECT_EQ(uploader.upload(zip, settings, stop, [&lines](const QString& line) { lines << line; }), allowed)
        << lines.join(u'\n').toStdString();
    EXPECT_EQ(QFileInfo::exists(serverRoot.filePath(QStringLiteral("Vandrel10_0628_121748.zip"))), allowed);
    EXPECT_TRUE(lines.join(u'\n').contains(QStringLiteral("offers no TLS")));
  }
}
