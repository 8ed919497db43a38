// The real vandrel program without -service: with a display (the offscreen
// platform, and a real X server) it opens the window and processes as the
// service does; without one it says so and points to -service.
#include "support/ChildProcess.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"
#include "support/XServer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(WindowProgram, OpensTheWindowMovesDroppedFilesAndSavesItsPlaceOnSigterm) {
  QTemporaryDir home;
  const testsupport::ProgramRun setup =
      testsupport::runProgram(testsupport::sourceDir() + QStringLiteral("/scripts/demo-setup"), {home.path()});
  ASSERT_EQ(setup.exitCode, 0);
  testsupport::VandrelProcess vandrel(home.path(), {QStringLiteral("-regstart"), QStringLiteral("-multivandrel")});
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("main oninit finish")));
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting thread CMonitorFolders")));
  testsupport::writeFile(home.filePath(QStringLiteral("job.pdf")), "window mode");
  ASSERT_TRUE(QFile::rename(home.filePath(QStringLiteral("job.pdf")), home.filePath(QStringLiteral("demo/In/job.pdf"))));
  EXPECT_TRUE(testsupport::eventually([&] { return QFile::exists(home.filePath(QStringLiteral("demo/Out/job.pdf"))); }));
  vandrel.terminate();
  EXPECT_EQ(vandrel.waitForExit(), 0);
  EXPECT_TRUE(testsupport::readFile(home.filePath(QStringLiteral("Vandrel.ini"))).contains("rect=left=10 right=1010"));
}

using testsupport::XServer;

// A desktop session ends its programs with SIGTERM. On the xcb platform the
// toolkit starts threads of its own, and the signal must still reach the
// program's stop handling: the window saves and the program exits 0.
TEST(WindowProgram, OnARealXServerItSurvivesMenusAndDropsAndSavesOnSigterm) {
  QTemporaryDir home;
  ASSERT_EQ(testsupport::runProgram(testsupport::sourceDir() + QStringLiteral("/scripts/demo-setup"), {home.path()})
                .exitCode,
            0);
  const XServer x;
  ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
  testsupport::VandrelProcess vandrel(home.path(), {QStringLiteral("-regstart"), QStringLiteral("-multivandrel")},
                                      testsupport::VandrelProcess::Output::forwarded,
                                      {{QStringLiteral("DISPLAY"), x.display()},
                                       {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")},
                                       {QStringLiteral("WAYLAND_DISPLAY"), QString()}});
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("main oninit finish"), 30'000));
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting thread CMonitorFolders"), 30'000));

  QByteArray window;
  ASSERT_TRUE(testsupport::eventually([&] {
    window = x.xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                        QStringLiteral("Vandrel")})
                 .split('\n')
                 .value(0);
    return !window.isEmpty();
  }, 30'000, 200));
  // The first menu of the menu bar, opened with the mouse and closed again.
  x.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::fromLatin1(window), QStringLiteral("15"),
             QStringLiteral("10"), QStringLiteral("click"), QStringLiteral("1")});
  x.xdotool({QStringLiteral("key"), QStringLiteral("Escape")});

  testsupport::writeFile(home.filePath(QStringLiteral("job.pdf")), "window mode on X");
  ASSERT_TRUE(QFile::rename(home.filePath(QStringLiteral("job.pdf")), home.filePath(QStringLiteral("demo/In/job.pdf"))));
  EXPECT_TRUE(testsupport::eventually([&] { return QFile::exists(home.filePath(QStringLiteral("demo/Out/job.pdf"))); }));

  vandrel.terminate();
  EXPECT_EQ(vandrel.waitForExit(), 0);
  EXPECT_TRUE(vandrel.waitForTrace(QStringLiteral("Vandrel Stopped"), 0));
}

// The visible windows of that name pattern on the X server.
QList<QByteArray> visibleWindows(const XServer& x, const QString& name) {
  return x.xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), name})
      .split('\n');
}

// A new operator's first start: an empty program folder, no Quorvane server.
// Escape on whatever opens first and the default answer (Return) to any
// question leave the operator in the main window, which keeps running.
TEST(WindowProgram, AFirstStartInAnEmptyFolderWithoutQuorvaneLeavesAWorkingMainWindow) {
  QTemporaryDir home;
  const XServer x;
  ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
  testsupport::VandrelProcess vandrel(home.path(), {QStringLiteral("-multivandrel")},
                                      testsupport::VandrelProcess::Output::forwarded,
                                      {{QStringLiteral("DISPLAY"), x.display()},
                                       {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")},
                                       {QStringLiteral("WAYLAND_DISPLAY"), QString()}});
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("main oninit finish"), 30'000));
  EXPECT_TRUE(vandrel.waitForTrace(QStringLiteral("No Quorvane server is set: Vandrel works without Quorvane"), 30'000));
  const QString mainTitle = QStringLiteral("^Vandrel - ");
  QByteArray main;
  ASSERT_TRUE(testsupport::eventually([&] { return !(main = visibleWindows(x, mainTitle).value(0)).isEmpty(); },
                                      30'000, 200));
  // What opens first at a first start (the guide), then any question, gets its key.
  QByteArray first;
  ASSERT_TRUE(testsupport::eventually([&] {
    for (const QByteArray& window : visibleWindows(x, QStringLiteral("."))) {
      if (!window.isEmpty() && window != main) first = window;
    }
    return !first.isEmpty();
  }, 30'000, 200));
  QString key = QStringLiteral("Escape");
  EXPECT_TRUE(testsupport::eventually([&] {
    QByteArray other;
    for (const QByteArray& window : visibleWindows(x, QStringLiteral("."))) {
      if (!window.isEmpty() && window != main) other = window;
    }
    if (other.isEmpty()) return true;
    x.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::fromLatin1(other)});
    x.xdotool({QStringLiteral("key"), key});
    key = QStringLiteral("Return");
    return false;
  }, 30'000, 500));
  // The main window is still there and answers its menu.
  x.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::fromLatin1(main), QStringLiteral("15"),
             QStringLiteral("10"), QStringLiteral("click"), QStringLiteral("1")});
  x.xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
  EXPECT_TRUE(visibleWindows(x, mainTitle).contains(main));
  EXPECT_EQ(vandrel.waitForExit(0), -1) << "the program ended";
  vandrel.terminate();
  EXPECT_EQ(vandrel.waitForExit(), 0);
  EXPECT_TRUE(vandrel.waitForTrace(QStringLiteral("Vandrel Stopped"), 0));
}

// A desktop user gives any Qt program its style, style sheet and platform on
// the command line: the window opens with them, without a display variable.
TEST(WindowProgram, QtsOwnOptionsOpenTheWindowOnTheNamedPlatform) {
  QTemporaryDir home;
  ASSERT_EQ(testsupport::runProgram(testsupport::sourceDir() + QStringLiteral("/scripts/demo-setup"), {home.path()})
                .exitCode,
            0);
  const QString sheet = home.filePath(QStringLiteral("dark.qss"));
  testsupport::writeFile(sheet, "QWidget { background: #202020; color: #e0e0e0; }");
  testsupport::VandrelProcess vandrel(
      home.path(),
      {QStringLiteral("-multivandrel"), QStringLiteral("-style"), QStringLiteral("Fusion"),
       QStringLiteral("-stylesheet=") + sheet, QStringLiteral("-platform"), QStringLiteral("offscreen")},
      testsupport::VandrelProcess::Output::forwarded,
      {{QStringLiteral("DISPLAY"), QString()}, {QStringLiteral("WAYLAND_DISPLAY"), QString()},
       {QStringLiteral("QT_QPA_PLATFORM"), QString()}});
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("main oninit finish"), 30'000));
  vandrel.terminate();
  EXPECT_EQ(vandrel.waitForExit(), 0);
}

TEST(WindowProgram, WithoutADisplayItSuggestsServiceMode) {
  QTemporaryDir home;
  testsupport::ChildOptions options;
  options.environment = {{QStringLiteral("VANDREL_HOME"), home.path()},
                         {QStringLiteral("DISPLAY"), QString()},
                         {QStringLiteral("WAYLAND_DISPLAY"), QString()},
                         {QStringLiteral("QT_QPA_PLATFORM"), QString()}};
  const testsupport::ProgramRun run =
      testsupport::runProgram(testsupport::VandrelProcess::programPath(), {QStringLiteral("-multivandrel")}, options);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.errors.contains("no display")) << run.errors.toStdString();
  EXPECT_TRUE(run.errors.contains("vandrel -service")) << run.errors.toStdString();
}

}  // namespace
