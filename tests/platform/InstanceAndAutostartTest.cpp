/*
 * Checks the lock that keeps program instances apart and the two ways of starting the program by
 * itself. Locks are files inside a program folder, taken exclusively or shared, so each test uses
 * temporary folders. Autostart is either a desktop entry for logon or a systemd unit; the unit is
 * written to a given path and enabled through a command runner passed in, which lets the tests
 * record or fail the systemctl steps without running them.
 */
#include "platform/Autostart.h"
#include "platform/SingleInstanceLock.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using platform::SingleInstanceLock;

namespace {

// Uses lstat, so a symbolic link is reported itself and not its target. The mask drops the file
// type bits, and a missing file gives 0, which no expected mode here equals.
unsigned modeOf(const QString& path) {
  struct stat status {};
  return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

}  // namespace

TEST(SingleInstanceLock, ExclusiveHolderExcludesEveryoneUntilReleased) {
  testsupport::ProgramFolder folder;
  const QString name = QStringLiteral("Global\\Vandrel_test_exclusive");
  // Both objects live in one process and must still exclude each other, so a lock owned by the
  // process as a whole, such as a classic fcntl record lock, would not do.
  SingleInstanceLock first, second;
  ASSERT_TRUE(first.tryAcquire(folder.path(), name));
  EXPECT_FALSE(second.tryAcquire(folder.path(), name));
  EXPECT_FALSE(second.tryAcquire(folder.path(), name, SingleInstanceLock::Mode::shared));
  first.release();
  EXPECT_TRUE(second.tryAcquire(folder.path(), name));
}

TEST(SingleInstanceLock, SharedHoldersCoexistAndBlockAnExclusiveOne) {
  testsupport::ProgramFolder folder;
  const QString name = QStringLiteral("Global\\Vandrel_test_shared");
  SingleInstanceLock a, b, exclusive;
  ASSERT_TRUE(a.tryAcquire(folder.path(), name, SingleInstanceLock::Mode::shared));
  ASSERT_TRUE(b.tryAcquire(folder.path(), name, SingleInstanceLock::Mode::shared));
  EXPECT_FALSE(exclusive.tryAcquire(folder.path(), name));
}

TEST(SingleInstanceLock, EachProgramFolderHasItsOwnLockFileOwnerOnly) {
  testsupport::ProgramFolder one, other;
  const QString name = QStringLiteral("Global\\Vandrel_test_folders");
  SingleInstanceLock first, second;
  ASSERT_TRUE(first.tryAcquire(one.path(), name));
  EXPECT_TRUE(second.tryAcquire(other.path(), name)) << "a lock elsewhere does not matter";
  const QString file = SingleInstanceLock::lockFilePath(one.path(), name);
  EXPECT_EQ(QFileInfo(file).path(), one.path());
  EXPECT_EQ(modeOf(file), 0600u);
}

TEST(SingleInstanceLock, SymlinkOfTheLockNameIsNeitherFollowedNorTouched) {
  testsupport::ProgramFolder folder;
  const QString name = QStringLiteral("Global\\Vandrel_test_symlink");
  const QString victim = folder.file(QStringLiteral("private.txt"));
  testsupport::writeFile(victim, "mine alone");
  ASSERT_EQ(::chmod(QFile::encodeName(victim).constData(), 0600), 0);
  // The link stands at the lock's path before the lock is tried. Opening through it would reach
  // the private file, and its content below would show any truncation or write.
  ASSERT_TRUE(QFile::link(victim, SingleInstanceLock::lockFilePath(folder.path(), name)));

  SingleInstanceLock lock;
  EXPECT_FALSE(lock.tryAcquire(folder.path(), name));
  EXPECT_EQ(modeOf(victim), 0600u);
  EXPECT_EQ(testsupport::readFile(victim), "mine alone");
}

TEST(SingleInstanceLock, LongNamesStayDistinctAndShort) {
  // The base has 319 characters and the names differ only in the last one, so simply cutting them
  // to length would give both the same lock file. Linux file systems commonly limit a file name to
  // 255 bytes.
  const QString base = QStringLiteral("Global\\Vandrel_REZ_") + QString(300, QLatin1Char('x'));
  const QString a = SingleInstanceLock::lockFilePath(QStringLiteral("/srv/v"), base + QStringLiteral("_a"));
  const QString b = SingleInstanceLock::lockFilePath(QStringLiteral("/srv/v"), base + QStringLiteral("_b"));
  EXPECT_NE(a, b);
  EXPECT_LT(QFileInfo(a).fileName().size(), 255);
}

TEST(Autostart, LogonEntryIsWrittenWithBlanksInPathAndRemovedSilently) {
  testsupport::ProgramFolder folder;
  const platform::AutostartPaths paths{folder.file(QStringLiteral("autostart/vandrel.desktop")),
                                       folder.file(QStringLiteral("unit/Vandrel.service"))};
  ASSERT_TRUE(platform::setAutostartEntry(platform::AutostartMode::atLogon, QStringLiteral("/opt/my apps/vandrel"), paths));
  // The quotes keep the path one word; without them the desktop would split it at the blank and
  // look for a program called /opt/my.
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
  // Stands in for systemctl: notes each command as one line and returns 0, which counts as
  // success, so the machine's own services are not touched.
  const platform::CommandRunner recorder = [&](const QString& program, const QStringList& args) {
    calls << program + QLatin1Char(' ') + args.join(QLatin1Char(' '));
    return 0;
  };
  const platform::ServiceAccount account{QStringLiteral("prepress"), QStringLiteral("print"), {}};
  // An empty string means success; on failure the result is the message to show.
  ASSERT_EQ(platform::installService(QStringLiteral("/usr/bin/vandrel"), QStringLiteral("/srv/vandrel"), account, paths,
                                     recorder),
            QString());
  const QString unit = QString::fromUtf8(testsupport::readFile(paths.serviceUnit));
  EXPECT_TRUE(unit.contains(QStringLiteral("ExecStart=\"/usr/bin/vandrel\" -service\n")));
  EXPECT_TRUE(unit.contains(QStringLiteral("Environment=\"VANDREL_HOME=/srv/vandrel\"\n")));
  EXPECT_TRUE(unit.contains(QStringLiteral("Description=Vandrel for REZ\n")));
  for (const char* line : {"User=prepress\n", "Group=print\n", "NoNewPrivileges=yes\n", "ProtectSystem=full\n",
                           "PrivateTmp=yes\n", "UMask=0077\n"}) {
    EXPECT_TRUE(unit.contains(QLatin1String(line))) << line;
  }
  // The order matters: systemd has to reread its units before it can enable the new one. The list
  // is compared before removeService, which is given the same recorder.
  EXPECT_EQ(calls, (QStringList{QStringLiteral("systemctl daemon-reload"), QStringLiteral("systemctl enable Vandrel.service")}));
  ASSERT_TRUE(platform::removeService(paths, recorder));
  EXPECT_FALSE(QFile::exists(paths.serviceUnit));
}

// A path cannot add a line, a word, a specifier or a variable to the unit,
// and an account name systemd would misread is refused.
TEST(Autostart, ServiceUnitEscapesPathsAsSystemdReadsThem) {
  const platform::ServiceAccount account{QStringLiteral("prepress"), QStringLiteral("print"), {}};
  // Each special character is escaped in its own way: %h becomes %%h, $HOME becomes $$HOME, and a
  // quote or backslash gets a backslash before it. The newline in the folder becomes a backslash
  // and the letter n, so the rest stays inside the quoted value.
  const QString unit = platform::serviceUnitText(QStringLiteral("/opt/v 1/%h/$HOME/va\"l\\x"),
                                                 QStringLiteral("/srv/a\nExecStartPre=/bin/rm -rf /"), account);
  EXPECT_TRUE(unit.contains(QStringLiteral("ExecStart=\"/opt/v 1/%%h/$$HOME/va\\\"l\\\\x\" -service\n"))) << unit.toStdString();
  EXPECT_TRUE(unit.contains(QStringLiteral("Environment=\"VANDREL_HOME=/srv/a\\nExecStartPre=/bin/rm -rf /\"\n")));
  EXPECT_FALSE(unit.contains(QStringLiteral("\nExecStartPre")));

  testsupport::ProgramFolder folder;
  const platform::AutostartPaths paths{folder.file(QStringLiteral("a.desktop")), folder.file(QStringLiteral("V.service"))};
  // Fails whatever it is asked to run. Had installation got as far as systemctl, the message would
  // name that step, so the account message below shows the name is checked first.
  const platform::CommandRunner never = [](const QString&, const QStringList&) { return 1; };
  // Written as it stands, this name would give the unit a second User= line. No unit file may be
  // left behind by the refusal.
  EXPECT_EQ(platform::installService(QStringLiteral("/usr/bin/vandrel"), folder.path(),
                                     {QStringLiteral("root\nUser=x"), QStringLiteral("print"), {}}, paths, never),
            QStringLiteral("the account name \"root\nUser=x\" is not one systemd reads"));
  EXPECT_FALSE(QFile::exists(paths.serviceUnit));
}

// The step that failed is named with its exit code.
TEST(Autostart, AFailedEnableStepIsNamed) {
  testsupport::ProgramFolder folder;
  const platform::AutostartPaths paths{folder.file(QStringLiteral("a.desktop")), folder.file(QStringLiteral("V.service"))};
  const platform::ServiceAccount account{QStringLiteral("prepress"), QStringLiteral("print"), {}};
  // Builds a runner that returns the given code for the systemctl verb named and 0 for the others.
  // It captures by value because the runner outlives this call's parameters.
  const auto failingAt = [](const QString& failing, int code) {
    return platform::CommandRunner([failing, code](const QString&, const QStringList& arguments) {
      return arguments.first() == failing ? code : 0;
    });
  };
  EXPECT_EQ(platform::installService(QStringLiteral("/usr/bin/vandrel"), folder.path(), account, paths,
                                     failingAt(QStringLiteral("enable"), 1)),
            QStringLiteral("\"systemctl enable Vandrel.service\" failed with exit code 1"));
  // A code of -1 stands for a command that could not be started, so the message has no exit code.
  // As daemon-reload comes first, its failure is the one reported.
  EXPECT_EQ(platform::installService(QStringLiteral("/usr/bin/vandrel"), folder.path(), account, paths,
                                     failingAt(QStringLiteral("daemon-reload"), -1)),
            QStringLiteral("\"systemctl daemon-reload\" could not be run"));
}
