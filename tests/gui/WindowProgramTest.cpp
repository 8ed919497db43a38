// The real vandrel program without -service: with a display (here the
// offscreen platform) it opens the window and processes as the service does;
// without one it says so and points to -service.
#include "support/ChildProcess.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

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
