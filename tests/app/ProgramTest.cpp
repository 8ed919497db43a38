#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using testsupport::VandrelProcess;

TEST(Program, ServiceStopsCleanlyOnSigterm) {
  QTemporaryDir home;
  VandrelProcess vandrel(home.path(), {QStringLiteral("-service"), QStringLiteral("-multivandrel")});
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("InitInstace finished")));
  vandrel.terminate();
  EXPECT_EQ(vandrel.waitForExit(), 0);
  const QString trace = QString::fromUtf8(testsupport::readFile(home.filePath(QStringLiteral("debugLog.txt"))));
  EXPECT_TRUE(trace.contains(QStringLiteral("servicehandle stop")));
  EXPECT_TRUE(trace.contains(QStringLiteral("Vandrel Stopped")));
  EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("DB files"))));
  EXPECT_TRUE(testsupport::readFile(home.filePath(QStringLiteral("Vandrel.ini"))).contains("restartNumber=0"));
  // Everything the program made is its owner's alone (umask 077).
  QDirIterator made(home.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
  int count = 0;
  while (made.hasNext()) {
    const QString path = made.next();
    struct stat status {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 077, 0u) << path.toStdString();
    ++count;
  }
  EXPECT_GE(count, 4);
}

TEST(Program, SecondInstanceInTheSameFolderGivesUpAndOtherFoldersRun) {
  QTemporaryDir home, other;
  const QStringList args{QStringLiteral("-service"), QStringLiteral("-multivandrel")};
  VandrelProcess first(home.path(), args);
  ASSERT_TRUE(first.waitForTrace(QStringLiteral("InitInstace finished")));
  VandrelProcess elsewhere(other.path(), args);
  ASSERT_TRUE(elsewhere.waitForTrace(QStringLiteral("InitInstace finished"))) << "another program folder starts";

  QElapsedTimer timer;
  timer.start();
  VandrelProcess second(home.path(), args);
  EXPECT_EQ(second.waitForExit(), 1);
  EXPECT_GE(timer.elapsed(), 7000) << "fifteen attempts 500 ms apart";
  EXPECT_TRUE(first.waitForTrace(QStringLiteral("==Vandrel Stopping - the application is allready running")));
  EXPECT_TRUE(testsupport::readFile(home.filePath(QStringLiteral("Vandrel.log")))
                  .contains("An instance of Vandrel is allready running"));
  first.terminate();
  elsewhere.terminate();
  EXPECT_EQ(first.waitForExit(), 0);
  EXPECT_EQ(elsewhere.waitForExit(), 0);
}
