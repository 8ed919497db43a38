// The crash handling of the real program: a crash leaves its dump files and
// a new copy started with "-crash"; the crash limit ends the restarts; a
// fault inside the handler does not loop.
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <csignal>
#include <sys/stat.h>
#include <stdexcept>
#include <thread>

#include "app/Logs.h"
#include "app/crash/MiniDumper.h"
#include "platform/IniProfile.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

namespace {

const QString crashSection = QStringLiteral("Crash");

QString program() { return testsupport::binaryDir() + QStringLiteral("/src/vandrel"); }

// Runs vandrel in the test's program folder (VANDREL_HOME) to its end.
int runVandrel(const QStringList& arguments) {
  testsupport::ChildOptions options;
  options.forwardOutput = true;
  testsupport::ChildProcess process(program(), arguments, options);
  const int code = process.waitForExit(60'000);
  if (code == -1 && process.running()) ADD_FAILURE() << "vandrel did not end: " << program().toStdString();
  return code;
}

QStringList filesMatching(const QString& folder, const QString& pattern) {
  return QDir(folder).entryList({pattern}, QDir::Files, QDir::Name);
}

QStringList linesContaining(const QStringList& lines, const QString& text) {
  QStringList found;
  for (const QString& line : lines) {
    if (line.contains(text)) found << line;
  }
  return found;
}

[[noreturn]] void dereferenceNull() {
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
  std::abort();
}

// Installs the handler in a forked child whose restart runs a shell that
// leaves "restarted.txt".
void installForChild(const testsupport::ProgramFolder& folder, unsigned handlerTimeLimitSeconds = 30) {
  MiniDumper::install(QStringLiteral("Vandrel"));
  const QStringList restart{QStringLiteral("-c"),
                            QStringLiteral("echo restarted > '%1'").arg(folder.file(QStringLiteral("restarted.txt")))};
  MiniDumper::configure(
      {folder.path(), QStringLiteral("/bin/sh"), restart, restart, QStringLiteral("test build"), handlerTimeLimitSeconds});
}

}  // namespace

TEST(CrashProgram, ACrashLeavesDumpsAndRestartsWithCrash) {
  testsupport::ProgramFolder folder;
  Logs::instance().close();
  testsupport::writeFile(folder.file(QStringLiteral("Vandrel.XML")), R"(<vandrel a="1"/>)");
  ASSERT_EQ(::chmod(QFile::encodeName(folder.file(QStringLiteral("Vandrel.XML"))).constData(), 0644), 0);
  // Without `uploaddmp="1"` the settings keep the dump at home.
  {
    // The restarted copy serves on; it is stopped like a service.
    testsupport::VandrelProcess vandrel(folder.path(), {QStringLiteral("-testcrash"), QStringLiteral("-multivandrel")});
    ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting Vandrel after crash"), 60'000));
    ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("Vandrel starting, no other instance running"), 60'000));
    vandrel.terminate();
    ASSERT_EQ(vandrel.waitForExit(), 0);
  }

  // The next start packed the dump files into one zip and removed them.
  EXPECT_TRUE(filesMatching(folder.path(), QStringLiteral("Vandrel??_????_??????.dmp")).isEmpty());
  const QStringList zips = filesMatching(folder.path(), QStringLiteral("Vandrel??_????_??????.zip"));
  ASSERT_EQ(zips.size(), 1);
  const QString base = zips[0].chopped(3);
  const auto unzipped = [&](const QString& item) {
    return testsupport::runProgram(QStringLiteral("unzip"), {QStringLiteral("-p"), folder.file(zips[0]), item}).output;
  };
  const QByteArray dump = unzipped(base + QStringLiteral("dmp"));
  EXPECT_TRUE(dump.contains("Signal: 11 (SIGSEGV)")) << dump.left(300).constData();
  EXPECT_TRUE(dump.contains("Fault address: 0x0000000000000000"));
  EXPECT_TRUE(dump.contains("Backtrace ("));
  EXPECT_TRUE(dump.contains("Memory map:"));
  const QByteArray fullDump = unzipped(base + QStringLiteral("full.dmp"));
  EXPECT_TRUE(fullDump.contains("crashed thread"));
  EXPECT_TRUE(fullDump.contains("stack region: "));
  EXPECT_FALSE(unzipped(base + QStringLiteral("ver")).isEmpty());
  // The settings as they were at the crash, and the file itself still there.
  EXPECT_EQ(testsupport::readFile(folder.file(base + "xml")), QByteArray(R"(<vandrel a="1"/>)"));
  struct stat copy {};
  ASSERT_EQ(::stat(QFile::encodeName(folder.file(base + "xml")).constData(), &copy), 0);
  EXPECT_EQ(copy.st_mode & 0777, 0600u) << "the copy holds passwords: only its owner reads it";
  EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("Vandrel.XML"))));

  const QStringList trace = testsupport::readLines(folder.file(QStringLiteral("debugLog.txt")));
  const QStringList starts = linesContaining(trace, QStringLiteral("Vandrel STARTING====== BUILD"));
  ASSERT_EQ(starts.size(), 2);
  EXPECT_TRUE(starts[0].endsWith(QStringLiteral("Command line : -testcrash -multivandrel")));
  EXPECT_TRUE(starts[1].endsWith(QStringLiteral("Command line : -crash -multivandrel"))) << starts[1].toStdString();
  // The crashing worker's line was held for its step: the handler wrote it
  // before its own lines.
  const auto firstLineWith = [&trace](const QString& text) {
    for (qsizetype i = 0; i < trace.size(); ++i) {
      if (trace[i].contains(text)) return i;
    }
    return qsizetype(-1);
  };
  const qsizetype held = firstLineWith(QStringLiteral("-testcrash: worker dereferences null"));
  const qsizetype handling = firstLineWith(QStringLiteral("MiniDumper crashed preparing to write dump"));
  ASSERT_GE(held, 0);
  EXPECT_LT(held, handling);
  EXPECT_EQ(linesContaining(trace, QStringLiteral("restarting Vandrel with commandline")).size(), 1);
  EXPECT_EQ(linesContaining(trace, QStringLiteral("starting Vandrel after crash")).size(), 1);
  EXPECT_TRUE(trace.back().endsWith(QStringLiteral("Vandrel Stopped")));

  platform::IniProfile profile(folder.file(QStringLiteral("Vandrel.ini")));
  EXPECT_EQ(profile.getString(crashSection, QStringLiteral("DumpText")), folder.file(base));
  EXPECT_TRUE(profile.getString(crashSection, QStringLiteral("DumpFail")).isEmpty());
  EXPECT_FALSE(profile.getString(crashSection, QStringLiteral("crash0")).isEmpty());
  EXPECT_EQ(profile.getInt(crashSection, QStringLiteral("restartNumber"), -1), 0);  // the restarted copy ended cleanly
}

TEST(CrashProgram, TheFourthCrashWithinTenMinutesEndsTheProgram) {
  testsupport::ProgramFolder folder;
  Logs::instance().close();
  platform::IniProfile profile(folder.file(QStringLiteral("Vandrel.ini")));
  const QDateTime now = QDateTime::currentDateTime();
  profile.writeInt(crashSection, QStringLiteral("restartNumber"), 3);
  for (int i = 0; i < 3; ++i) {
    profile.writeString(crashSection, QStringLiteral("crash%1").arg(i),
                        now.addSecs(60 * (i - 3)).toString(QStringLiteral("yyyy:MM:dd:HH:mm")));
  }
  ASSERT_EQ(runVandrel({QStringLiteral("-testcrash"), QStringLiteral("-multivandrel")}), 0);

  const QByteArray userLog = testsupport::readFile(folder.file(QStringLiteral("Vandrel.log")));
  EXPECT_TRUE(userLog.contains("Vandrel has crashed too many times in the last 10 minutes to restart"));
  const QStringList trace = testsupport::readLines(folder.file(QStringLiteral("debugLog.txt")));
  EXPECT_EQ(linesContaining(trace, QStringLiteral("Vandrel STARTING")).size(), 2);
  EXPECT_TRUE(linesContaining(trace, QStringLiteral("Vandrel ending")).isEmpty());
  EXPECT_TRUE(trace.back().endsWith(QStringLiteral("ExitInstance - Vandrel not started")));
  platform::IniProfile after(folder.file(QStringLiteral("Vandrel.ini")));
  EXPECT_EQ(after.getInt(crashSection, QStringLiteral("restartNumber")), 3);
}

TEST(CrashProgramDeathTest, AFaultInsideTheHandlerGoesStraightToTheRestart) {
  GTEST_FLAG_SET(death_test_style, "fast");
  testsupport::ProgramFolder folder;
  testsupport::writeFile(folder.file(QStringLiteral("Vandrel.XML")), R"(<vandrel a="1"/>)");
  EXPECT_EXIT(
      {
        installForChild(folder);
        MiniDumper::setProcessingRunningHook([]() -> bool { dereferenceNull(); });
        dereferenceNull();
      },
      testing::ExitedWithCode(0), "");

  EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("restarted.txt"))));
  const QStringList dumps = filesMatching(folder.path(), QStringLiteral("Vandrel*.dmp"));
  ASSERT_EQ(dumps.size(), 2) << dumps.join(' ').toStdString();
  const QByteArray dump =
      testsupport::readFile(folder.file(filesMatching(folder.path(), QStringLiteral("Vandrel??_????_??????.dmp"))[0]));
  EXPECT_TRUE(dump.contains("Note: the crash handling faulted before the dump was written"));
  EXPECT_EQ(testsupport::readFile(folder.file(QStringLiteral("Vandrel.XML"))), QByteArray(R"(<vandrel a="1"/>)"));
  const QStringList trace = testsupport::readLines(folder.file(QStringLiteral("debugLog.txt")));
  EXPECT_EQ(linesContaining(trace, QStringLiteral("MiniDumper crashed again while handling the crash")).size(), 1);
  EXPECT_EQ(linesContaining(trace, QStringLiteral("restarting Vandrel with commandline /bin/sh")).size(), 1);
}

TEST(CrashProgramDeathTest, AHandlerStuckInItsHooksRestartsAfterItsTimeLimit) {
  GTEST_FLAG_SET(death_test_style, "fast");
  testsupport::ProgramFolder folder;
  EXPECT_EXIT(
      {
        installForChild(folder, 1);
        MiniDumper::setProcessingRunningHook([]() -> bool {
          for (;;) ::pause();
        });
        dereferenceNull();
      },
      testing::ExitedWithCode(0), "");

  EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("restarted.txt"))));
  const QStringList small = filesMatching(folder.path(), QStringLiteral("Vandrel??_????_??????.dmp"));
  ASSERT_EQ(small.size(), 1);
  EXPECT_TRUE(testsupport::readFile(folder.file(small[0])).contains("Signal: 11 (SIGSEGV)"));
  const QStringList trace = testsupport::readLines(folder.file(QStringLiteral("debugLog.txt")));
  EXPECT_EQ(linesContaining(trace, QStringLiteral("handling the crash, signal SIGALRM")).size(), 1);
}

TEST(CrashProgramDeathTest, AnUncaughtExceptionIsACrashWithItsText) {
  GTEST_FLAG_SET(death_test_style, "fast");
  testsupport::ProgramFolder folder;
  EXPECT_EXIT(
      {
        installForChild(folder);
        std::thread([] { throw std::runtime_error("worker lost its way"); }).join();
      },
      testing::ExitedWithCode(0), "");

  EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("restarted.txt"))));
  const QStringList small = filesMatching(folder.path(), QStringLiteral("Vandrel??_????_??????.dmp"));
  ASSERT_EQ(small.size(), 1);
  const QByteArray dump = testsupport::readFile(folder.file(small[0]));
  EXPECT_TRUE(dump.contains("Signal: 6 (SIGABRT)"));
  EXPECT_TRUE(dump.contains("Note: uncaught exception: worker lost its way"));
}
