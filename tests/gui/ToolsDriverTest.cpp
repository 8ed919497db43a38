// The Tools dialogs in the real window over the real engine: the
// regular-expression test with its groups, the watchdog's list and the
// dialog monitor with its window search on a window tree of the test's own;
// Cancel leaves Vandrel.XML as it was, OK writes the settings.
#include "GuiDriver.h"

#include "support/FakeWindowTree.h"

#include <QDialog>
#include <QListWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ToolsDriver, TheRegularExpressionTestShowsTheGroupsOfEachChange) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  driver.play(QStringLiteral("menu 32913\n"
                             "set 1301 {\\d+}-{\\a+}\n"
                             "set 1299 12-ab\n"
                             "shot regex-test\n"));
  QDialog* window = driver.frame().findChild<QDialog*>(QStringLiteral("dialog410"));
  ASSERT_NE(window, nullptr);
  auto* groups = window->findChild<QListWidget*>(QStringLiteral("1320"));
  ASSERT_NE(groups, nullptr);
  ASSERT_EQ(groups->count(), 2);
  EXPECT_EQ(groups->item(0)->text(), QStringLiteral("12"));
  EXPECT_EQ(groups->item(1)->text(), QStringLiteral("ab"));
  driver.play(QStringLiteral("cancel\nsamexml\n"));
}

TEST(ToolsDriver, TheWatchdogListIsStoredOnlyOnOk) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  driver.play(QStringLiteral("menu 32944\npress 32840\nset 1028 /usr/bin/x\ncheck 1227 1\ncancel\nsamexml\n"
                             "menu 32944\npress 32840\nset 1028 /opt/server/bin/render -p 9\ncheck 1227 1\n"
                             "shot monitor-processes\nok\n"
                             "expectxml vandrel nummonitorexternalprocesses 1\n"
                             "expectxml vandrel monitorexternalprocess0 /opt/server/bin/render -p 9\n"
                             "expectxml vandrel enablemonitorexternalprocesses 1\n"));
}

TEST(ToolsDriver, TheDialogMonitorSearchesTheWindowTreeAndStoresOnlyOnOk) {
  QTemporaryDir folder;
  testsupport::FakeWindowTree windows;
  const platform::WindowId warning = windows.add(0, QStringLiteral("Warning"), QStringLiteral("#32770"));
  windows.add(warning, QStringLiteral("Do you want to save changes?"));
  windows.add(warning, QStringLiteral("&Yes"), QStringLiteral("Button"), 6);
  windows.add(0, QStringLiteral("Editor"), QStringLiteral("Main"));
  gui::FrameStart start;
  start.windowSystem = &windows;
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"), start);
  ASSERT_TRUE(driver.waitUntilLoaded());
  driver.play(QStringLiteral("menu 32943\npress 1012\npress 1013\ncancel\nsamexml\n"
                             "menu 32943\n"
                             "press 1011\n"
                             "press 1011\n"
                             "choose 1006 Warning\n"
                             "choose 1007 Do you want to save changes?\n"
                             "press 1013\n"
                             "press 1012\n"
                             "shot search-windows\n"
                             "cancel\n"
                             "set 1010 100\n"
                             "check 1009 1\n"
                             "shot monitor-dialogs\n"
                             "ok\n"
                             "expectxml monitordialogs waitclick 500\n"
                             "expectxml monitordialogs enable 1\n"
                             "expectxml dialog class #32770\n"
                             "expectxml dialogtext text do you want to save changes?\n"));
}

}  // namespace
