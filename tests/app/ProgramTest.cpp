/*
 * Runs the Vandrel program as a real child process and judges it from outside, by its exit code,
 * its captured output and the files it leaves in a temporary program folder. Service runs share
 * one order: start, wait for a trace line that proves the wanted stage was reached, send SIGTERM,
 * wait for the exit, then read what the stop wrote. Runs that should end by themselves go through
 * ask(), which returns code and output together. Exit code 0 means a clean end, 1 a program folder
 * already in use and 2 an unknown switch. The filtering of Qt options and the choice of the
 * default folder are also checked by direct function calls.
 */
#include "app/CommandLineHelp.h"
#include "app/QtArguments.h"
#include "platform/Paths.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDirIterator>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

#include <sys/stat.h>

using testsupport::VandrelProcess;

TEST(Program, ServiceStopsCleanlyOnSigterm) {
  QTemporaryDir home;
  VandrelProcess vandrel(home.path(), {QStringLiteral("-service"), QStringLiteral("-multivandrel")});
  // The signal must not come before startup has finished, or the test would exercise an
  // interrupted start instead of a clean stop.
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
    // lstat looks at a symbolic link itself and not at its target. Linux gives links mode 0777, so
    // a link in the folder would fail the check below.
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0);
    // The mask keeps the group and other bits: 0600 gives 0 and passes, 0644 gives 044 and fails.
    EXPECT_EQ(status.st_mode & 077, 0u) << path.toStdString();
    ++count;
  }
  // Keeps the loop from passing on an empty folder. The log, the ini file and "DB files" already
  // make three entries, so at least one more must have been looked at.
  EXPECT_GE(count, 4);
}

TEST(Program, SecondInstanceInTheSameFolderGivesUpAndOtherFoldersRun) {
  QTemporaryDir home, other;
  const QStringList args{QStringLiteral("-service"), QStringLiteral("-multivandrel")};
  VandrelProcess first(home.path(), args);
  ASSERT_TRUE(first.waitForTrace(QStringLiteral("InitInstace finished")));
  // Same switches, different folder: this start succeeds while first is running, so the refusal
  // below can only come from the shared folder.
  VandrelProcess elsewhere(other.path(), args);
  ASSERT_TRUE(elsewhere.waitForTrace(QStringLiteral("InitInstace finished"))) << "another program folder starts";

  QElapsedTimer timer;
  // Started before the process is created, so the measured time covers all of its attempts.
  timer.start();
  VandrelProcess second(home.path(), args);
  EXPECT_EQ(second.waitForExit(), 1);
  // Fifteen attempts have fourteen pauses between them, 14 * 500 = 7000 ms. Only a lower bound is
  // checked, so a slow machine cannot fail it.
  EXPECT_GE(timer.elapsed(), 7000) << "fifteen attempts 500 ms apart";
  // The refused instance writes into the folder it shares with first, so its message is looked for
  // through first.
  EXPECT_TRUE(first.waitForTrace(QStringLiteral("==Vandrel Stopping - the application is allready running")));
  EXPECT_TRUE(testsupport::readFile(home.filePath(QStringLiteral("Vandrel.log")))
                  .contains("An instance of Vandrel is allready running"));
  first.terminate();
  elsewhere.terminate();
  EXPECT_EQ(first.waitForExit(), 0);
  EXPECT_EQ(elsewhere.waitForExit(), 0);
}

namespace {

struct Answer {
  int code;
  QString out;
  QString err;
};

// Runs the program on a fresh program folder and waits for its end.
Answer ask(const QString& home, const QStringList& arguments) {
  VandrelProcess vandrel(home, arguments, VandrelProcess::Output::captured);
  // The end is awaited before the output is read, so the texts below are those of a finished run.
  const int code = vandrel.waitForExit(10'000);
  return {code, QString::fromLocal8Bit(vandrel.output()),
          QString::fromLocal8Bit(vandrel.errors())};
}

}  // namespace

TEST(Program, HelpAndVersionPrintAndStartNothing) {
  // The three runs below share this folder, so the single emptiness check at the end covers them
  // all.
  QTemporaryDir home;
  for (const char* form : {"--help", "-h"}) {
    const Answer help = ask(home.path(), {QLatin1String(form)});
    EXPECT_EQ(help.code, 0) << form;
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("usage: vandrel"))) << help.out.toStdString();
    // Ties the help text to the switch table: a documented switch that the help does not print
    // fails here.
    for (const SwitchHelp& s : documentedSwitches()) EXPECT_TRUE(help.out.contains(QLatin1String(s.name))) << s.name;
    EXPECT_TRUE(help.out.contains(QStringLiteral("VANDREL_HOME")));
    // One instance per program folder is what every start does.
    EXPECT_FALSE(help.out.contains(QStringLiteral("per machine")));
    // simplified() turns each run of white space into one space, so a line break inside the
    // sentence does not matter.
    EXPECT_TRUE(help.out.simplified().contains(QStringLiteral("one instance runs per program folder with or without it")));
  }
  const Answer version = ask(home.path(), {QStringLiteral("--version")});
  EXPECT_EQ(version.code, 0);
  // The comparison stops before the build date, which varies. The version number is spelled out
  // and has to change along with the program's.
  EXPECT_TRUE(version.out.startsWith(QStringLiteral("vandrel 0.1.0.1 (built "))) << version.out.toStdString();
  // Nothing was started: no log, no lock, no settings.
  EXPECT_TRUE(QDir(home.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST(Program, AnArgumentHoldingNoSwitchIsRefusedWithAHint) {
  QTemporaryDir home;
  struct Case {
    const char* argument;
    const char* hint;
  };
  // The first three are near misses by a lost letter, a lost dash and extra dashes, and each gets
  // a suggestion. The last resembles no switch and gets the general pointer to the help.
  const Case cases[] = {
      {"-servce", "did you mean -service?"},
      {"service", "did you mean -service?"},
      {"--multi-vandrel", "did you mean -multivandrel?"},
      {"-frobnicate", "vandrel --help lists the switches"},
  };
  for (const Case& c : cases) {
    // A valid switch comes first, which shows that one bad argument is enough to refuse the whole
    // command line.
    const Answer answer = ask(home.path(), {QStringLiteral("-multivandrel"), QLatin1String(c.argument)});
    EXPECT_EQ(answer.code, 2) << c.argument;
    EXPECT_TRUE(answer.err.contains(QStringLiteral("unknown switch \"%1\"").arg(QLatin1String(c.argument))))
        << answer.err.toStdString();
    EXPECT_TRUE(answer.err.contains(QLatin1String(c.hint))) << answer.err.toStdString();
  }
  EXPECT_TRUE(QDir(home.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST(Program, QtsOwnOptionsAndTheirValuesAreLeftToQt) {
  struct Case {
    QStringList arguments;
    QStringList vandrels;
  };
  // Covers a value in the next argument, a value joined by "=", a double dash and "-reverse",
  // which takes no value. "-styles" only begins like "-style", so it stays, and so does the word
  // after it.
  const Case cases[] = {
      {{"-style", "Fusion", "-regstart"}, {"-regstart"}},
      {{"-stylesheet=/tmp/dark.qss", "--platform", "offscreen", "-reverse"}, {}},
      {{"-platformtheme", "gtk3", "-display", ":7", "-geometry", "800x600", "-service"}, {"-service"}},
      // A value that looks like an option is still the option's value.
      {{"-qwindowtitle", "-frobnicate"}, {}},
      // Without its value the option takes nothing more.
      {{"-multivandrel", "-style"}, {"-multivandrel"}},
      {{"-styles", "Fusion"}, {"-styles", "Fusion"}},
  };
  for (const Case& c : cases) EXPECT_EQ(withoutQtOptions(c.arguments), c.vandrels) << c.arguments.join(u' ').toStdString();
  EXPECT_EQ(platformOption({"-multivandrel", "-platform", "offscreen"}), QStringLiteral("offscreen"));
  // QString compares null and empty as equal, so this accepts either when the option is absent.
  EXPECT_EQ(platformOption({"-multivandrel"}), QString());
}

TEST(Program, QtOptionsPassTheSwitchCheckAndMistypedOnesDoNot) {
  QTemporaryDir home;
  const QString sheet = home.filePath(QStringLiteral("dark.qss"));
  testsupport::writeFile(sheet, "QWidget { background: #202020; }");
  VandrelProcess vandrel(home.path(), {QStringLiteral("-service"), QStringLiteral("-multivandrel"), QStringLiteral("-style"),
                                       QStringLiteral("Fusion"), QStringLiteral("-stylesheet"), sheet,
                                       QStringLiteral("-platform"), QStringLiteral("offscreen")});
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("InitInstace finished")));
  vandrel.terminate();
  EXPECT_EQ(vandrel.waitForExit(), 0);
  // The program's own switches are all its start line names.
  const QStringList trace = testsupport::readLines(home.filePath(QStringLiteral("debugLog.txt")));
  const auto start = std::find_if(trace.begin(), trace.end(), [](const QString& line) {
    return line.contains(QStringLiteral("Vandrel STARTING"));
  });
  // Has to stop the test here, since the next line dereferences the iterator.
  ASSERT_NE(start, trace.end());
  // endsWith also proves that no Qt option follows the two switches; contains would miss that.
  EXPECT_TRUE(start->endsWith(QStringLiteral("Command line : -service -multivandrel"))) << start->toStdString();

  QTemporaryDir other;
  const Answer typo = ask(other.path(), {QStringLiteral("-multivandrel"), QStringLiteral("-styel"), QStringLiteral("Fusion")});
  EXPECT_EQ(typo.code, 2);
  EXPECT_TRUE(typo.err.contains(QStringLiteral("unknown switch \"-styel\""))) << typo.err.toStdString();
}

TEST(Program, TheProgramFolderFollowsXdgDataHome) {
  struct Case {
    const char* dataHome;
    const char* folder;
  };
  // A relative XDG_DATA_HOME is ignored, as the XDG rule says.
  const Case cases[] = {{"", "/home/op/.local/share/vandrel"},
                        {"/srv/data", "/srv/data/vandrel"},
                        {"/srv/data/", "/srv/data/vandrel"},
                        {"data", "/home/op/.local/share/vandrel"}};
  for (const Case& c : cases) {
    // An empty or relative value falls back to .local/share under the home folder, and a trailing
    // slash does not end up doubled.
    EXPECT_EQ(platform::defaultProgramFolder(QStringLiteral("/home/op"), QLatin1String(c.dataHome)), QLatin1String(c.folder))
        << c.dataHome;
  }

  // The real program without VANDREL_HOME makes its folder there and nowhere else.
  QTemporaryDir root;
  testsupport::ChildOptions options;
  // Both candidate locations lie below the temporary root, so a folder made in the wrong one is
  // still found by the last check.
  options.environment = {{QStringLiteral("VANDREL_HOME"), QString()},
                         {QStringLiteral("HOME"), root.filePath(QStringLiteral("home"))},
                         {QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data"))}};
  testsupport::ChildProcess vandrel(VandrelProcess::programPath(), testsupport::serviceArguments, options);
  const QString trace = root.filePath(QStringLiteral("data/vandrel/debugLog.txt"));
  // Does not abort on failure, so the signal below is still sent to the child.
  EXPECT_TRUE(testsupport::eventually(
      [&] { return testsupport::readFile(trace).contains("InitInstace finished"); }, 10'000, 50));
  vandrel.signal(SIGTERM);
  EXPECT_EQ(vandrel.waitForExit(), 0);
  EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("home/.local/share/vandrel"))));
}

TEST(Program, ASwitchInsideALongerWordStillCounts) {
  // "-servicex" holds "-service": it is accepted and sets it.
  QTemporaryDir home;
  VandrelProcess vandrel(home.path(), {QStringLiteral("-servicex"), QStringLiteral("-multivandrel")});
  // This line shows that the longer word really switched service mode on, beyond merely not being
  // refused.
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting Vandrel as service")));
  vandrel.terminate();
  EXPECT_EQ(vandrel.waitForExit(), 0);
}

TEST(Program, AFreshProgramFolderRunsWithoutQuorvaneAndWithoutAlarms) {
  QTemporaryDir home;
  VandrelProcess vandrel(home.path(), {QStringLiteral("-service"), QStringLiteral("-multivandrel")});
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting thread CPolling")));
  vandrel.terminate();
  EXPECT_EQ(vandrel.waitForExit(), 0);
  const QString userLog = QString::fromUtf8(testsupport::readFile(home.filePath(QStringLiteral("Vandrel.log"))));
  EXPECT_TRUE(userLog.contains(QStringLiteral("No Quorvane server is set"))) << userLog.toStdString();
  // Fragments of messages that a first start must not log; the user log is read after the exit, so
  // it includes what the stop wrote.
  for (const char* alarm : {"Could not open", "may have been lost", "default.rez"}) {
    EXPECT_FALSE(userLog.contains(QLatin1String(alarm))) << alarm << "\n" << userLog.toStdString();
  }
  const QString trace = QString::fromUtf8(testsupport::readFile(home.filePath(QStringLiteral("debugLog.txt"))));
  EXPECT_FALSE(trace.contains(QStringLiteral("default.rez")));
  // The settings written at the stop name no server.
  EXPECT_TRUE(testsupport::readFile(home.filePath(QStringLiteral("Vandrel.XML"))).contains(" hostname=\"\""));
}
