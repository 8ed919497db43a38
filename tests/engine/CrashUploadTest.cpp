#include "app/PasswordCipher.h"
#include "platform/IniProfile.h"

#include "support/ChildProcess.h"
#include "support/PeerProcess.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDir>
#include <gtest/gtest.h>

TEST(CrashUpload, TheNextStartUploadsTheZippedDumpWithoutPasswords) {
  testsupport::ProgramFolder home;
  QTemporaryDir serverRoot;
  testsupport::PeerProcess server(QStringLiteral("ftp_peer.py"),
                                  {QStringLiteral("--root"), serverRoot.path(), QStringLiteral("--user"),
                                   QStringLiteral("dumps"), QStringLiteral("--password"), QStringLiteral("d%mp")});
  {
    platform::IniProfile profile(home.file(QStringLiteral("Vandrel.ini")));
    profile.writeString(QStringLiteral("Crash"), QStringLiteral("dumphost"), QStringLiteral("127.0.0.1"));
    profile.writeInt(QStringLiteral("Crash"), QStringLiteral("dumpport"), server.port());
    profile.writeString(QStringLiteral("Crash"), QStringLiteral("dumpuser"), QStringLiteral("dumps"));
    profile.writeString(QStringLiteral("Crash"), QStringLiteral("dumppasswordc2"), encodePassword(QStringLiteral("d%mp")));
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
  const testsupport::ProgramRun unzip =
      testsupport::runProgram(QStringLiteral("unzip"), {QStringLiteral("-p"), serverRoot.filePath(zips[0])});
  ASSERT_EQ(unzip.exitCode, 0);
  const QByteArray content = unzip.output;
  EXPECT_TRUE(content.contains("Signal: 11 (SIGSEGV)")) << "the dump is in the zip";
  EXPECT_TRUE(content.contains("username=\"anna\""));
  EXPECT_FALSE(content.contains("SECRETVALUE"));
  EXPECT_FALSE(testsupport::readFile(home.file(QStringLiteral("debugLog.txt"))).contains("d%mp"));
}
