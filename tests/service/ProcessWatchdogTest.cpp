// The process watchdog in the real program: on the scheduler's passes a
// missing watched program is started with its arguments and logged once it
// runs, a program that cannot start is logged on every pass, and with the
// watchdog off nothing is started. A program named through a link and a
// started child that shows another name in /proc are not started again; a
// program of the same name elsewhere does not stand in for the watched one.
#include "actions/ServiceHome.h"
#include "engine/watch/ProcessWatchdog.h"
#include "platform/Spawn.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDir>
#include <QFile>

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using actiontest::CheckCase;
using actiontest::ServiceHome;
using testsupport::eventually;

// Program names carry the test process's id: a suite run beside another on
// the same machine must neither count nor end the other's programs.
QString ownName(const char* base) { return QStringLiteral("%1-%2").arg(QLatin1String(base)).arg(::getpid()); }

const CheckCase pass{"Pass", actiontest::noProjectCode, "", "<action type=\"MoveCopyFolder\" destinationfolderid=\"1\"/>", {}};

// A copy of sleep under a name of the test's own, so only the program the watchdog starts has it
// (each test its own name: tests run side by side).
QString watchedProgram(const ServiceHome& home, const QString& name = ownName("Watched-Sleeper")) {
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

// The process groups whose leader's command line names `path` (the watchdog
// starts each program as the leader of a group of its own).
std::vector<pid_t> groupsRunning(const QString& path) {
  std::vector<pid_t> ids;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const pid_t id = entry.toInt(&number);
    if (!number) continue;
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(entry));
    if (file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).split(QChar(0)).contains(path)) {
      ids.push_back(id);
    }
  }
  return ids;
}

// A pass of the scheduler is seen by the ghost program's line it writes.
bool passesSeen(const ServiceHome& home, int passes) {
  const QString ghost = QStringLiteral("Ghost-Program not running error starting /nonexistent/Ghost-Program -x");
  return eventually([&] { return home.userLog().count(ghost) >= passes; });
}

TEST(ProcessWatchdog, StartsAMissingProgramOnceAndLogsAFailedStartOnEveryPass) {
  ServiceHome home;
  const QString program = watchedProgram(home);
  home.writeSettings({&pass}, watchdogAttributes(true, program));
  testsupport::VandrelProcess vandrel(home.folder(), testsupport::serviceArguments);
  const QString sleeper = ownName("Watched-Sleeper");
  const QString started = sleeper + QStringLiteral(" not running starting ") + program + QStringLiteral(" 300");
  ASSERT_TRUE(home.userLogShows(started)) << home.userLog().toStdString();
  const QString ghost = QStringLiteral("Ghost-Program not running error starting /nonexistent/Ghost-Program -x");
  EXPECT_TRUE(eventually([&] { return home.userLog().count(ghost) >= 3; })) << home.userLog().toStdString();
  // Recognised by its name in lower case too: the running copy is not started again.
  EXPECT_EQ(runningProgramIds(sleeper.toLower()).size(), 1u);
  const QString arguments = QString::fromUtf8(testsupport::readFile(
      QStringLiteral("/proc/%1/cmdline").arg(runningProgramIds(sleeper).front())));
  EXPECT_EQ(arguments, program + QChar(0) + QStringLiteral("300") + QChar(0));
  EXPECT_EQ(home.userLog().count(started), 1);
  ServiceHome::stop(vandrel);
  EXPECT_EQ(runningProgramIds(sleeper).size(), 1u) << "it runs on beside the program";
  endAll(sleeper);
}

TEST(ProcessWatchdog, OffStartsNothing) {
  ServiceHome home;
  home.writeSettings({&pass}, watchdogAttributes(false, watchedProgram(home, ownName("Unwatched-Sleeper"))));
  testsupport::VandrelProcess vandrel(home.folder(), testsupport::serviceArguments);
  // A file through the flow: passes that start the workers have run.
  home.drop(QStringLiteral("a.pdf"), "x");
  ASSERT_TRUE(eventually([&] { return QFile::exists(home.path(QStringLiteral("out/a.pdf"))); }, 60'000));
  ServiceHome::stop(vandrel);
  EXPECT_FALSE(home.userLog().contains(QStringLiteral("not running"))) << home.userLog().toStdString();
  EXPECT_TRUE(runningProgramIds(ownName("Unwatched-Sleeper")).empty());
}

// A line naming a path is recognised by the resolved path of the executable
// (a link's own name never shows in /proc) and, for an interpreter, by the
// script it runs: a program of the same name in another folder, or the same
// interpreter running another script, does not keep the watched one down.
TEST(ProcessWatchdog, KnowsAProgramByItsResolvedPathAndAnInterpreterByItsScript) {
  struct Case {
    const char* name;
    bool sameProgram;  // the program running before the service is the watched one
    bool interpreter;  // the line runs a script through /bin/sh
  };
  for (const Case c : {Case{"a copy of the same name in another folder", false, false},
                       Case{"the program itself, started through its link", true, false},
                       Case{"the interpreter running another script", false, true},
                       Case{"the interpreter running the script", true, true}}) {
    ServiceHome home;
    QDir().mkpath(home.path(QStringLiteral("bin")));
    QDir().mkpath(home.path(QStringLiteral("elsewhere")));
    const QString linkName = ownName("Linked-Sleeper");
    const QString realName = linkName + QStringLiteral("-Real");
    const QString real = watchedProgram(home, QStringLiteral("bin/") + realName);
    const QString link = home.path(linkName);
    ASSERT_TRUE(QFile::link(real, link));
    const QString copy = watchedProgram(home, QStringLiteral("elsewhere/") + realName);
    const QString script = home.path(QStringLiteral("Watched-Script"));
    const QString otherScript = home.path(QStringLiteral("elsewhere/Watched-Script"));
    for (const QString& path : {script, otherScript}) testsupport::writeFile(path, "sleep \"$1\"\n");
    platform::SpawnRequest request;
    if (c.interpreter) {
      request.program = QStringLiteral("/bin/sh");
      request.arguments = {c.sameProgram ? script : otherScript, QStringLiteral("300")};
    } else {
      request.program = c.sameProgram ? link : copy;
      request.arguments = {QStringLiteral("300")};
    }
    platform::SpawnedProcess running(request);
    ASSERT_TRUE(running.started()) << c.name;
    const QString watched = c.interpreter ? QStringLiteral("/bin/sh ") + script : link;
    home.writeSettings({&pass}, watchdogAttributes(true, watched));
    testsupport::VandrelProcess vandrel(home.folder(), testsupport::serviceArguments);
    ASSERT_TRUE(passesSeen(home, 3)) << c.name << home.userLog().toStdString();
    ServiceHome::stop(vandrel);
    const QString started = (c.interpreter ? QStringLiteral("sh") : linkName) +
                            QStringLiteral(" not running starting ") + watched + QStringLiteral(" 300");
    EXPECT_EQ(home.userLog().count(started), c.sameProgram ? 0 : 1) << c.name << home.userLog().toStdString();
    for (const QString& path : {link, copy, script, otherScript}) {
      for (const pid_t group : groupsRunning(path)) ::kill(-group, SIGKILL);
    }
    endAll(realName);
  }
}

// A script runs as its interpreter: the child the watchdog started counts as
// running while it lives, and is started again once it has ended.
TEST(ProcessWatchdog, CountsTheChildItStartedAsRunning) {
  ServiceHome home;
  const QString script = home.path(QStringLiteral("Script-Sleeper"));
  testsupport::writeFile(script, "#!/bin/sh\nsleep \"$1\"\n");
  QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner);
  home.writeSettings({&pass}, watchdogAttributes(true, script));
  testsupport::VandrelProcess vandrel(home.folder(), testsupport::serviceArguments);
  const QString started = QStringLiteral("Script-Sleeper not running starting ") + script + QStringLiteral(" 300");
  ASSERT_TRUE(passesSeen(home, 4)) << home.userLog().toStdString();
  EXPECT_EQ(home.userLog().count(started), 1) << home.userLog().toStdString();
  std::vector<pid_t> groups = groupsRunning(script);
  ASSERT_EQ(groups.size(), 1u);
  ::kill(-groups.front(), SIGKILL);
  EXPECT_TRUE(eventually([&] { return home.userLog().count(started) == 2; })) << home.userLog().toStdString();
  ServiceHome::stop(vandrel);
  for (const pid_t group : groupsRunning(script)) ::kill(-group, SIGKILL);
}

}  // namespace
