// The main menu's update rules on a table of window states.
#include "gui/MainMenu.h"

#include <gtest/gtest.h>

namespace {

using namespace gui;

const MainMenuItem& item(int id) {
  for (const MainMenuPopup& popup : mainMenu()) {
    for (const MainMenuItem& known : popup.items) {
      if (known.id == id) return known;
    }
  }
  throw std::runtime_error("no such item");
}

struct Rule {
  const char* what;
  int id;
  MainMenuState state;
  bool enabled;
  bool checked;
  const char* text;
};

TEST(MainMenu, ItemsFollowTheWindowsState) {
  MainMenuState running;
  running.schedulerRunning = true;
  running.connected = true;
  MainMenuState waitingView;
  waitingView.monitorView = 3;
  MainMenuState trees;
  trees.flowWindow = false;
  trees.filterBySelection = true;
  MainMenuState grouped;
  grouped.grouping = true;
  grouped.sortByPosition = true;
  grouped.monitorView = 4;
  MainMenuState locked;
  locked.guiLocked = true;
  MainMenuState linked;
  linked.currentFlowHasLink = true;
  MainMenuState switches;
  switches.showActionNames = true;
  switches.showItemDescriptions = true;
  const Rule rules[] = {
      {"start when off", mainStartStop, {}, true, false, "&Start"},
      {"stop when on", mainStartStop, running, true, false, "&Stop"},
      {"clear only when stopped", mainClear, running, false, false, "&Clear"},
      {"clear all when stopped", mainClearAll, {}, true, false, "Clear all lists"},
      {"check only when stopped", mainCheckErrors, running, false, false, "Check for errors"},
      {"the shown view is checked and greyed", mainShowActive, {}, false, true, "Show &Active Files"},
      {"another view is offered", mainShowWaiting, {}, true, false, "Show Files &Waiting for Statucode"},
      {"waiting shown", mainShowWaiting, waitingView, false, true, "Show Files &Waiting for Statucode"},
      {"search stays enabled", mainSearch, grouped, true, true, "Search"},
      {"filter needs the diagram", mainFilterBySelection, trees, false, true, "Filter by &selection"},
      {"grouping checked", mainGroupByProject, grouped, true, true, "&Group files by project code"},
      {"sort by position only in the Active view", mainSortByPosition, grouped, false, true,
       "Sort by position in active list"},
      {"sort by position offered", mainSortByPosition, {}, true, false, "Sort by position in active list"},
      {"the lock is checked while locked", mainLockGui, locked, true, true, "Lock GUI"},
      {"the lock is offered", mainLockGui, {}, true, false, "Lock GUI"},
      {"goto link needs a link", mainGotoLink, {}, false, false, "Goto link"},
      {"goto link with a link", mainGotoLink, linked, true, false, "Goto link"},
      {"set link always", mainSetLink, {}, true, false, "Set link"},
      {"action names checked", mainShowActionNames, switches, true, true, "S&how action names"},
      {"action names need the diagram", mainShowActionNames, trees, false, false, "S&how action names"},
      {"animation off", mainUseAnimation, switches, true, false, "Use &animation"},
      {"descriptions checked", mainShowItemDescriptions, switches, true, true, "Show item descriptions"},
      {"templates off", mainShowTemplatesWhenStarted, switches, true, false, "Show filename templates when started"},
  };
  for (const Rule& rule : rules) {
    SCOPED_TRACE(rule.what);
    const MainMenuItemState shown = mainMenuItemState(item(rule.id), rule.state);
    EXPECT_EQ(shown.enabled, rule.enabled);
    EXPECT_EQ(shown.checked, rule.checked);
    EXPECT_EQ(shown.text, QString::fromUtf8(rule.text));
  }
  EXPECT_EQ(item(mainShowWaiting).prompt,
            QStringLiteral("Show files waiting for statuscode change in vandrel.example in monitor list"));
}

TEST(MainMenu, ALockedGuiRunsOnlyTheLockCommand) {
  EXPECT_FALSE(mainCommandAllowed(mainShowFailed, true));
  EXPECT_FALSE(mainCommandAllowed(mainStartStop, true));
  EXPECT_TRUE(mainCommandAllowed(mainLockGui, true));
  EXPECT_TRUE(mainCommandAllowed(mainShowFailed, false));
  EXPECT_FALSE(mainCommandAllowed(mainSetLink, true));
}

}  // namespace
