// The real window over the real engine on the demo configuration, played by
// the GUI driver: dropped files move as in service mode, the status bar
// counts them, stop and close go through the scheduler, and the window's
// picture is written for scripts/screenshots.
#include "GuiDriver.h"

#include "gui/CMainFrame.h"
#include "gui/CStateStatusBar.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using guitest::demoHome;

TEST(GuiDriver, DroppedFilesMoveAndTheStatusBarCountsThem) {
  QTemporaryDir folder;
  const QString home = demoHome(folder);
  // The target on another volume: the move is a hashed copy, so a large file
  // stays in work long enough to be counted.
  QTemporaryDir target(QStringLiteral("/dev/shm/vandrel-gui-XXXXXX"));
  ASSERT_TRUE(target.isValid());
  QByteArray settings = testsupport::readFile(folder.filePath(QStringLiteral("Vandrel.XML")));
  settings.replace((home + QStringLiteral("/demo/Out/")).toUtf8(), (target.path() + u'/').toUtf8());
  testsupport::writeFile(folder.filePath(QStringLiteral("Vandrel.XML")), settings);
  guitest::GuiDriver driver(home, QStringLiteral("demo/In"), {.counterPeriodMs = 10});
  ASSERT_TRUE(driver.waitUntilLoaded());
  driver.play(QStringLiteral("start\n"
                             "waitpane 1 Active: 0\n"
                             "drop job1.pdf first job\n"
                             "waitgone demo/In/job1.pdf\n"
                             "waitpane 1 Active: 0\n"
                             "dropsized big.pdf 64\n"
                             "waitpane 1 Active: 1\n"
                             "waitgone demo/In/big.pdf\n"
                             "waitpane 1 Active: 0\n"
                             "stop\n"
                             "waitstopped\n"
                             "waitpane 0 Vandrel stopped\n"
                             "close\n"));
  EXPECT_TRUE(guitest::eventuallyWithEvents([&] { return driver.closed(); }));
  EXPECT_EQ(testsupport::readFile(target.filePath(QStringLiteral("job1.pdf"))), QByteArray("first job"));
  EXPECT_EQ(QFileInfo(target.filePath(QStringLiteral("big.pdf"))).size(), 64 << 20);
  EXPECT_EQ(driver.profile().getString(QStringLiteral("ScreenCoordinates"), QStringLiteral("rect")),
            QStringLiteral("left=10 right=1010 top=10 bottom=710"));
  EXPECT_TRUE(testsupport::readFile(folder.filePath(QStringLiteral("Vandrel.XML"))).contains("Demo flow"));
  EXPECT_TRUE(driver.boxes().isEmpty()) << driver.boxes().join(u'\n').toStdString();
}

// With VANDREL_SCREENSHOTS set (scripts/screenshots), the pictures go there.
TEST(GuiDriver, WritesThePictureOfTheMainWindow) {
  QTemporaryDir folder;
  QTemporaryDir pictures;
  guitest::GuiDriver driver(demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  driver.play(QStringLiteral("start\nwaitpane 1 Active: 0"));
  const QImage written(
      guitest::shot(driver.frame(), QStringLiteral("main-window"), guitest::picturesFolder(pictures)).front());
  EXPECT_EQ(written.size(), QSize(1000, 700));
  QSet<QRgb> colours;
  for (int x = 0; x < written.width(); ++x) colours.insert(written.pixel(x, 9));
  EXPECT_GT(colours.size(), 2) << "the header row shows its texts";
}

}  // namespace
