#include "platform/Autostart.h"
#include "platform/SingleInstanceLock.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using platform::SingleInstanceLock;

TEST(SingleInstanceLock, ExclusiveHolderExcludesEveryoneUntilReleased) {
  const QString name = QStringLiteral("Global\\Vandrel_test_exclusive");
  SingleInstanceLock first, second;
  ASSERT_TRUE(first.tryAcquire(name));
  EXPECT_FALSE(second.tryAcquire(name));
  EXPECT_FALSE(second.tryAcquire(name, SingleInstanceLock::Mode::shared));
  first.release();
  EXPECT_TRUE(second.tryAcquire(name));
}

TEST(SingleInstanceLock, SharedHoldersCoexistAndBlockAnExclusiveOne) {
  const QString name = QStringLiteral("Global\\Vandrel_test_shared");
  SingleInstanceLock a, b, exclusive;
  ASSERT_TRUE(a.tryAcquire(name, SingleInstanceLock::Mode::shared));
  ASSERT_TRUE(b.tryAcquire(name, SingleInstanceLock::Mode::shared));
  EXPECT_FALSE(exclusive.tryAcquire(name));
}

TEST(SingleInstanceLock, LongNamesStayDistinctAndShort) {
  const QString base = QStringLiteral("Global\\Vandrel_REZ_") + QString(300, QLatin1Char('x'));
  const QString a = SingleInstanceLock::lockFilePath(base + QStringLiteral("_a"));
  const QString b = SingleInstanceLock::lockFilePath(base + QStringLiteral("_b"));
  EXPECT_NE(a, b);
  EXPECT_LT(QFileInfo(a).fileName().size(), 255);
}

TEST(Autostart, LogonEntryIsWrittenWithBlanksInPathAndRemovedSilently) {
  testsupport::ProgramFolder folder;
  const platform::AutostartPaths paths{folder.file(QStringLiteral("autostart/vandrel.desktop")),
                                       folder.file(QStringLiteral("unit/Vandrel.service"))};
  ASSERT_TRUE(platform::setAutostartEntry(platform::AutostartMode::atLogon, QStringLiteral("/opt/my apps/vandrel"), paths));
  EXPECT_TRUE(QString::fromUtf8(testsupport::readFile(paths.autostartEntry))
                  .contains(QStringLiteral("Exec=\"/opt/my apps/vandrel\" -regstart\n")));
  EXPECT_TRUE(platform::setAutostartEntry(platform::AutostartMode::none, QString(), paths));
  EXPECT_FALSE(QFile::exists(paths.autostartEntry));
  EXPECT_TRUE(platform::setAutostartEntry(platform::AutostartMode::none, QString(), paths)) << "no entry is no error";
}

TEST(Autostart, ServiceUnitIsWrittenAndEnabledThroughTheRunner) {
  testsupport::ProgramFolder folder;
  const platform::AutostartPaths paths{folder.file(QStringLiteral("autostart/vandrel.desktop")),
                                       folder.file(QStringLiteral("unit/Vandrel.service"))};
  QStringList calls;
  const platform::CommandRunner recorder = [&](const QString& program, const QStringList& args) {
    calls << program + QLatin1Char(' ') + args.join(QLatin1Char(' '));
    return 0;
  };
  ASSERT_TRUE(platform::installService(QStringLiteral("/usr/bin/vandrel"), QStringLiteral("/srv/vandrel"), paths, recorder));
  const QString unit = QString::fromUtf8(testsupport::readFile(paths.serviceUnit));
  EXPECT_TRUE(unit.contains(QStringLiteral("ExecStart=\"/usr/bin/vandrel\" -service\n")));
  EXPECT_TRUE(unit.contains(QStringLiteral("Environment=\"VANDREL_HOME=/srv/vandrel\"\n")));
  EXPECT_TRUE(unit.contains(QStringLiteral("Description=Vandrel for REZ\n")));
  EXPECT_EQ(calls, (QStringList{QStringLiteral("systemctl daemon-reload"), QStringLiteral("systemctl enable Vandrel.service")}));
  ASSERT_TRUE(platform::removeService(paths, recorder));
  EXPECT_FALSE(QFile::exists(paths.serviceUnit));
}
