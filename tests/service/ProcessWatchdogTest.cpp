// The process watchdog in the real program: on the scheduler's passes a
// missing watched program is started with its arguments and logged once it
// runs, a program that cannot start is logged on every pass, and with the
// watchdog off nothing is started.
#include "actions/ServiceHome.h"
#include "engine/watch/ProcessWatchdog.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QFile>

#include <signal.h>

#include <gtest/gtest.h>

namespace {

using actiontest::CheckCase;
using actiontest::ServiceHome;
using testsupport::eventually;

const CheckCase pass{"Pass", actiontest::noProjectCode, "", "<action type=\"MoveCopyFolder\" destinationfolderid=\"1\"/>", {}};

// A copy of sleep under a name of the test's own, so only the program the watchdog starts has it
// (each test its own name: tests run side by side).
QString watchedProgram(const ServiceHome& home, const QString& name = QStringLiteral("Watched-Sleeper")) {
  const QString program = home.path(name);
  EXPECT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
  QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
  return program;
}

QByteArray watchdogAttributes(bool enabled, const QString& program) {
  return (enabled ? QByteArray("enablemonitorexternalprocesses=\"1\" ") : QByteArray()) +
         "nummonitorexternalprocesses=\"2\" monitorexternalprocess0=\"" + program.toUtf8() +
         " 300\" monitorexternalprocess1=\"/nonexistent/Ghost-Program -x\"";
}

void endAll(const QString& fileName) {
  for (const pid_t id : runningProgramIds(fileName)) ::kill(id, SIGKILL);
}

TEST(ProcessWatchdog, StartsAMissingProgramOnceAndLogsAFailedStartOnEveryPass) {
  ServiceHome home;
  const QString program = watchedProgram(home);
  home.writeSettings({&pass}, watchdogAttributes(true, program));
  testsupport::VandrelProcess vandrel(home.folder(), testsupport::serviceArguments);
  const QString started = QStringLiteral("Watched-Sleeper not running starting ") + program + QStringLiteral(" 300");
  ASSERT_TRUE(home.userLogShows(started)) << home.userLog().toStdString();
  const QString ghost = QStringLiteral("Ghost-Program not running error starting /nonexistent/Ghost-Program -x");
  EXPECT_TRUE(eventually([&] { return home.userLog().count(ghost) >= 3; })) << home.userLog().toStdString();
  // Recognised by its name in lower case too: the running copy is not started again.
  EXPECT_EQ(runningProgramIds(QStringLiteral("watched-sleeper")).size(), 1u);
  const QString arguments = QString::fromUtf8(testsupport::readFile(
      QStringLiteral("/proc/%1/cmdline").arg(runningProgramIds(QStringLiteral("Watched-Sleeper")).front())));
  EXPECT_EQ(arguments, program + QChar(0) + QStringLiteral("300") + QChar(0));
  EXPECT_EQ(home.userLog().count(started), 1);
  ServiceHome::stop(vandrel);
  EXPECT_EQ(runningProgramIds(QStringLiteral("Watched-Sleeper")).size(), 1u) << "it runs on beside the program";
  endAll(QStringLiteral("Watched-Sleeper"));
}

TEST(ProcessWatchdog, OffStartsNothing) {
  ServiceHome home;
  home.writeSettings({&pass}, watchdogAttributes(false, watchedProgram(home, QStringLiteral("Unwatched-Sleeper"))));
  testsupport::VandrelProcess vandrel(home.folder(), testsupport::serviceArguments);
  // A file through the flow: passes that start the workers have run.
  home.drop(QStringLiteral("a.pdf"), "x");
  ASSERT_TRUE(eventually([&] { return QFile::exists(home.path(QStringLiteral("out/a.pdf"))); }, 60'000));
  ServiceHome::stop(vandrel);
  EXPECT_FALSE(home.userLog().contains(QStringLiteral("not running"))) << home.userLog().toStdString();
  EXPECT_TRUE(runningProgramIds(QStringLiteral("Unwatched-Sleeper")).empty());
}

}  // namespace
