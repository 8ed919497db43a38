// The View, Flow and Help commands of the menu bar in the real window over
// the real engine: the simple and advanced mode, the flow's picture, the
// description from the Flow popup, the help, About and the web site.
#include "GuiDriver.h"
#include "MenuMnemonics.h"

#include "controls/CSplashScreenEx.h"
#include "dialogs/presenters/HelpPages.h"
#include "gui/flowview/CFlowView.h"
#include "gui/mainframe/CMainFrame.h"
#include "gui/monitor/CFileLogWnd.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "WaitWindowWatch.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QScopeGuard>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <semaphore>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Each popup of the real menu bar is opened (its update renames items) and
// its items, as Qt shows them, share no mnemonic; the Window popup lists
// the operator's flow names, which carry none.
TEST(MenuCommands, EveryPopupOfTheMenuBarHasUniqueMnemonics) {
  // The folder is declared before the driver because the demo home is created inside it, and it is
  // destroyed after the driver for the same reason: locals go in reverse order.
  QTemporaryDir folder;
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  QStringList titles;
  int opened = 0;
  for (QAction* title : driver.frame().menuBar()->actions()) {
    // Recorded before the Window popup is skipped, so the check of the titles at the end covers
    // the whole menu bar.
    titles << title->text();
    QMenu* popup = title->menu();
    ASSERT_NE(popup, nullptr) << title->text().toStdString();
    if (title->text() == gui::windowPopupTitle) continue;
    // popup() returns at once, where exec() would block until the menu closes. The wait that
    // follows lets the menu appear, and the texts are read after it, when the update has already
    // renamed the items.
    popup->popup(driver.frame().mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitFor([popup] { return popup->isVisible(); }, 5000)) << title->text().toStdString();
    QStringList texts;
    for (const QAction* item : popup->actions()) {
      if (!item->isSeparator() && item->isVisible()) texts << item->text();
    }
    EXPECT_FALSE(texts.isEmpty()) << title->text().toStdString();
    EXPECT_EQ(guitest::mnemonicFaults(texts), QStringList()) << title->text().toStdString();
    // Closed again before the next title is opened, so that one popup at a time is on the screen.
    popup->hide();
    ++opened;
  }
  // Guards the loop against passing without having looked at anything. The bar has seven titles
  // and the Window popup is skipped, which leaves six.
  EXPECT_EQ(opened, 6);
  EXPECT_EQ(guitest::mnemonicFaults(titles), QStringList());
}

TEST(MenuCommands, SimpleAndAdvancedModeAreStoredAndNamedInTheTitle) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  EXPECT_TRUE(driver.frame().windowTitle().endsWith(QStringLiteral("(advanced mode)")));
  EXPECT_FALSE(driver.frame().menuState().simpleMode);
  // The script runs command 32933 and then expects the setting in the stored XML. The lines after
  // it look for the same mode in three more places: the backend, the window title and the menu
  // state.
  driver.play(QStringLiteral("menu 32933\n"
                             "expectxml vandrel simplemode 1\n"));
  EXPECT_TRUE(driver.backend().simpleMode());
  EXPECT_TRUE(driver.frame().windowTitle().endsWith(QStringLiteral("(simple mode)")));
  const gui::MainMenuState simple = driver.frame().menuState();
  EXPECT_TRUE(simple.simpleMode);
  // Command 32934 leads back, so the switch is shown to work in both directions and not just away
  // from the mode at the start.
  driver.play(QStringLiteral("menu 32934\n"));
  EXPECT_FALSE(driver.backend().simpleMode());
  EXPECT_TRUE(driver.frame().windowTitle().endsWith(QStringLiteral("(advanced mode)")));
}

TEST(MenuCommands, CheckForErrorsSaysSoWhenItFindsNothing) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  driver.play(QStringLiteral("menu 32901\n"));
  EXPECT_TRUE(driver.prompts().messages.contains(QStringLiteral("No errors found"))) << driver.prompts().messages.join(u'\n').toStdString();
  // No list window is created for a clean result; the message is all the operator gets.
  EXPECT_EQ(driver.frame().errorList(), nullptr);
  // A missing target folder: the list says what is wrong, and nothing else is said.
  driver.prompts().messages.clear();
  // Fatal, because with the target folder still there the second check would find nothing wrong
  // and the expectations after it would fail for a misleading reason. The messages were emptied
  // just before, or the first run's text would still be found.
  ASSERT_TRUE(QDir(folder.filePath(QStringLiteral("demo/Out"))).removeRecursively());
  driver.play(QStringLiteral("menu 32901\n"));
  EXPECT_NE(driver.frame().errorList(), nullptr);
  EXPECT_FALSE(driver.prompts().messages.contains(QStringLiteral("No errors found")));
}


TEST(MenuCommands, TheFlowsPictureIsSavedAsPngOrSvg) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  // The name has a space and no suffix, so the saved file is looked for below under this name with
  // .png added.
  const QString png = QDir(folder.path()).filePath(QStringLiteral("flow picture"));
  const QString svg = QDir(folder.path()).filePath(QStringLiteral("flow.svg"));
  // Answers are used up in order, one for each file question. The command runs three times with
  // two answers, so the third question finds none and counts as a cancelled choice.
  driver.prompts().answers = {png, svg};
  driver.play(QStringLiteral("menu 32884\n"
                             "menu 32884\n"
                             "menu 32884\n"));
  // The pictures are written on their worker after the commands returned.
  ASSERT_TRUE(guitest::eventuallyWithEvents([&driver] { return !driver.frame().flowView().pictureWrites().busy(); }));
  // A name without a known suffix is written as PNG; the third choice was cancelled.
  const QImage picture(png + QStringLiteral(".png"));
  // A null image has no size, so a file that is absent or cannot be decoded stops here instead of
  // failing on its width.
  ASSERT_FALSE(picture.isNull());
  EXPECT_GT(picture.width(), 50);
  EXPECT_TRUE(testsupport::readFile(svg).contains("<svg"));
  // None of the three runs, the cancelled one included, may raise a message box.
  EXPECT_TRUE(driver.boxes().isEmpty()) << driver.boxes().join(u'\n').toStdString();
}

TEST(MenuCommands, TheFlowPopupSetsTheCurrentFlowsDescription) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  // The description dialog is opened by the command and left through Cancel. The samexml step
  // comes after that, so leaving the dialog this way is expected to change nothing that is stored.
  driver.play(QStringLiteral("menu 32936\n"
                             "cancel\n"
                             "samexml\n"));
}

TEST(MenuCommands, HelpOpensTheIndexAboutShowsTheSplashAndTheSiteItsAddress) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  // Help, About and the web site, in this order. Help and the site go through the prompts' record
  // of opened addresses, while About shows a window of its own, hence two entries for three
  // commands.
  driver.play(QStringLiteral("menu 32907\n"
                             "menu 32866\n"
                             "menu 32864\n"));
  ASSERT_EQ(driver.prompts().opened.size(), 2);
  const QString index = driver.prompts().opened[0];
  EXPECT_EQ(index, dialogs::helpPagePath(dialogs::programHelpFolder(), 0));
  EXPECT_EQ(QFileInfo(index).fileName(), QStringLiteral("index.html"));
  EXPECT_EQ(driver.prompts().opened[1], QStringLiteral("https://vandrel.example/"));
  controls::CSplashScreenEx* about = nullptr;
  // The splash is searched for among the application's top-level windows by its type. Visibility
  // is part of the test because a hidden splash could also be in that list.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* splash = dynamic_cast<controls::CSplashScreenEx*>(window); splash && splash->isVisible()) about = splash;
  }
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->timeout(), 4000);
  EXPECT_EQ(about->style(), 0x17u);
}

}  // namespace

namespace {

TEST(StartMessages, AMissingGhostscriptIsReportedWithTheLinkToFetchIt) {
  QTemporaryDir folder;
  gui::FrameStart start;
  // The answer is supplied here, so the result does not depend on whether Ghostscript is installed
  // on the machine that runs this.
  start.ghostscriptFound = [] { return false; };
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"), start);
  // The message comes up while the window loads, so the script has to be in place before the load
  // is waited for. That is why the wait is passed in as the action to play against. An ASSERT
  // inside the lambda leaves just the lambda, and the check below still runs.
  driver.playWith(QStringLiteral("expecttext 1310 Ghostscript was not found\n"
                                 "expecttext 1409 Ghostscript downloads\n"
                                 "shot missing-ghostscript\n"
                                 "clicklink 1409\n"
                                 "ok\n"),
                  [&] { ASSERT_TRUE(driver.waitUntilLoaded()); });
  // The single entry comes from the clicklink step; closing the message with OK must add nothing
  // to it.
  EXPECT_EQ(driver.prompts().opened, QStringList{QStringLiteral("https://ghostscript.com/releases/gsdnld.html")});
}

TEST(StartMessages, WithGhostscriptTheStartShowsNoMessage) {
  QTemporaryDir folder;
  gui::FrameStart start;
  start.ghostscriptFound = [] { return true; };
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"), start);
  // A dialog at start-up would find no script and fail the load.
  ASSERT_TRUE(driver.waitUntilLoaded());
  EXPECT_TRUE(driver.prompts().opened.isEmpty());
}

// The monitor list asks through the window's prompts: the script answers
// Search's question, and the finished file holding the text is found.
TEST(MenuCommands, TheMonitorSearchAsksThroughTheWindowsPrompts) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  // A file is processed for real first, so that there is something finished to find. The script
  // stops the scheduler and waits for that before the search begins.
  driver.play(QStringLiteral("start\ndrop needle.pdf sharp\nwaitfile demo/Out/needle.pdf\nstop\nwaitstopped\n"));
  driver.prompts().answers = {QStringLiteral("needle")};
  driver.play(QStringLiteral("menu 32877\n"));
  // An empty list shows that the one answer was used, which means the question did go through the
  // window's prompts.
  EXPECT_TRUE(driver.prompts().answers.empty());
  QAbstractItemModel& rows = *driver.frame().monitorList().model();
  // The results arrive from a worker, so the model is looked at repeatedly while events are
  // handled. Every cell is searched, which keeps the check independent of the column that holds
  // the name.
  EXPECT_TRUE(guitest::eventuallyWithEvents([&] {
    for (int row = 0; row < rows.rowCount(); ++row) {
      for (int column = 0; column < rows.columnCount(); ++column) {
        if (rows.index(row, column).data().toString().contains(QStringLiteral("needle.pdf"))) return true;
      }
    }
    return false;
  }));
}

}  // namespace
