// The real window over the real engine on the demo configuration, played by
// the GUI driver: dropped files move as in service mode, the status bar
// counts them, stop and close go through the scheduler, and the window's
// picture is written for scripts/screenshots.
#include "GuiDriver.h"

#include "controls/ST_SplitterWnd.h"
#include "dialogs/forms/ScreenFit.h"
#include "gui/flowview/CFlowView.h"
#include "gui/mainframe/CMainFrame.h"
#include "gui/mainframe/FlowTrees.h"
#include "gui/mainframe/CStateStatusBar.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSet>
#include <QTabBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>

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
  // Once the workers run the status text says so ("Starting threads..." no more).
  driver.play(QStringLiteral("start\n"
                             "waitpane 0 Vandrel running\n"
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
  // The stored 1000 x 700, fitted into a smaller screen (the logical screen
  // at QT_SCALE_FACTOR=2); in device pixels: twice the size at scale 2.
  const QSize fitted =
      dialogs::fittedInto(QRect(QPoint(10, 10), QSize(1000, 700)), dialogs::availableArea(driver.frame())).size();
  EXPECT_EQ(written.size(), fitted * driver.frame().devicePixelRatio());
  QSet<QRgb> colours;
  for (int x = 0; x < written.width(); ++x) colours.insert(written.pixel(x, 9));
  EXPECT_GT(colours.size(), 2) << "the header row shows its texts";
  // The flow's tab above the diagram.
  const QTabBar& tabs = driver.frame().flowView().tabs();
  ASSERT_EQ(tabs.count(), 1);
  EXPECT_TRUE(tabs.isVisible());
  EXPECT_GT(tabs.tabRect(0).height(), 10);
  EXPECT_GE(tabs.height(), tabs.tabRect(0).height());
}

// One picture per popup of the menu bar, open over the window as its items
// stand after their update rules.
TEST(GuiDriver, WritesThePicturesOfTheMenuBarsPopups) {
  QTemporaryDir folder;
  QTemporaryDir pictures;
  guitest::GuiDriver driver(demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  gui::CMainFrame& frame = driver.frame();
  const QString target = guitest::picturesFolder(pictures);
  QDir().mkpath(target);
  int written = 0;
  for (QAction* popup : frame.menuBar()->actions()) {
    QMenu* menu = popup->menu();
    if (!menu) continue;
    const QRect title = frame.menuBar()->actionGeometry(popup);
    menu->popup(frame.menuBar()->mapToGlobal(title.bottomLeft()));
    ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return menu->isVisible(); })) << popup->text().toStdString();
    QImage picture = frame.grab().toImage();
    const QPixmap opened = menu->grab();
    {
      QPainter painter(&picture);
      painter.drawPixmap(menu->pos() - frame.mapToGlobal(QPoint(0, 0)), opened);
    }
    menu->hide();
    const QString name = QStringLiteral("menu-%1-%2").arg(++written).arg(popup->text().remove(u'&').toLower());
    ASSERT_TRUE(picture.save(QDir(target).filePath(name + QStringLiteral(".png"))));
    EXPECT_GT(opened.height(), 20) << name.toStdString();
  }
  EXPECT_GE(written, 4) << "File, View, Monitor, Flow at least";
}

std::array<int, 2> paneSizes(platform::IniProfile& profile, const char* entry) {
  const QStringList numbers = profile.getString(QStringLiteral("SplitterWnd"), QLatin1String(entry)).split(u' ');
  return numbers.size() == 2 ? std::array<int, 2>{numbers[0].toInt(), numbers[1].toInt()} : std::array<int, 2>{};
}

// Switches a loaded window to its configuration window (the trees) or back
// to the diagram, once the pane to hide is hidden (the first layout hides
// the trees); true when the view asked for shows.
bool switchView(guitest::GuiDriver& driver, int mode) {
  gui::CMainFrame& frame = driver.frame();
  const controls::ST_SplitterWnd& panes = frame.middleSplitter();
  const int hidden = panes.isPaneHidden(0) ? 0 : 1;
  if (!guitest::eventuallyWithEvents([&] { return !panes.widget(hidden)->isVisible(); })) return false;
  frame.doCommand(mode);
  QWidget& shown = mode == gui::CMainFrame::configurationWindowMode ? static_cast<QWidget&>(frame.folderView())
                                                                     : static_cast<QWidget&>(frame.flowView());
  return guitest::eventuallyWithEvents([&] { return shown.isVisible(); });
}

// The trees are hidden before the window is first laid out; the sizes the
// profile keeps are laid-out ones all the same, and the division of the two
// trees comes back in the configuration window (which shows no diagram, so
// the trees fill the lower area).
TEST(GuiDriver, PaneSizesAreLaidOutOnesAndTheConfigurationWindowShowsTheTreesAtThem) {
  QTemporaryDir folder;
  const QString home = demoHome(folder);
  std::array<int, 2> middle{}, inner{};
  {
    guitest::GuiDriver driver(home, QStringLiteral("demo/In"));
    ASSERT_TRUE(driver.waitUntilLoaded());
    // The operator looks at the trees and gives the folder tree more room.
    ASSERT_TRUE(switchView(driver, gui::CMainFrame::configurationWindowMode));
    controls::ST_SplitterWnd& trees = *driver.frame().middleSplitter().nested(1);
    const int width = trees.width() - trees.handleWidth();
    trees.setSizes({width / 4, width - width / 4});
    ASSERT_TRUE(switchView(driver, gui::CMainFrame::flowWindowMode));
    driver.play(QStringLiteral("close\n"));
    ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return driver.closed(); }));
    middle = paneSizes(driver.profile(), "Panes_1");
    inner = paneSizes(driver.profile(), "Panes_2");
  }
  for (const int size : {middle[0], middle[1], inner[0], inner[1]}) EXPECT_GE(size, 10);
  EXPECT_GT(middle[0] + middle[1], 900) << "the width of the window's lower area";
  EXPECT_NEAR(inner[0] * 4, inner[0] + inner[1], 8) << "the trees as the operator left them";

  guitest::GuiDriver again(home, QStringLiteral("demo/In"));
  ASSERT_TRUE(again.waitUntilLoaded());
  controls::ST_SplitterWnd& splitter = again.frame().middleSplitter();
  ASSERT_TRUE(switchView(again, gui::CMainFrame::configurationWindowMode));
  EXPECT_TRUE(splitter.isPaneHidden(0));
  EXPECT_EQ(splitter.widget(1)->width(), splitter.width()) << "the trees fill the lower area";
  const QList<int> trees = splitter.nested(1)->sizes();
  ASSERT_EQ(trees.size(), 2);
  EXPECT_NEAR(double(trees[0]) / (trees[0] + trees[1]), double(inner[0]) / (inner[0] + inner[1]), 0.01);
  ASSERT_TRUE(switchView(again, gui::CMainFrame::flowWindowMode));
  EXPECT_TRUE(splitter.isPaneHidden(1));
  EXPECT_FALSE(again.frame().folderView().isVisible());
}

}  // namespace
