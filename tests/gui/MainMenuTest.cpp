// The main menu's update rules on a table of window states.
#include "gui/presenters/FlowMenu.h"
#include "gui/presenters/MainMenu.h"
#include "MenuMnemonics.h"

#include <QKeySequence>

#include <gtest/gtest.h>

namespace {

using namespace gui;

// Finds an item by its command id with a linear walk over every popup, so a table row can name a
// command without knowing which popup holds it. The result is a reference into the table
// mainMenu() hands out, not a copy, so that table has to outlive its use.
const MainMenuItem& item(int id) {
  for (const MainMenuPopup& popup : mainMenu()) {
    for (const MainMenuItem& known : popup.items) {
      if (known.id == id) return known;
    }
  }
  // An id that no popup holds throws instead of yielding a default item. GoogleTest reports the
  // exception as a failure, and the remaining rows of that table are then not checked.
  throw std::runtime_error("no such item");
}

// One row of a table: the command, the window state it is judged in, and the three results
// expected from mainMenuItemState(). An empty state, {}, means the defaults of MainMenuState,
// which the rows below take as the Active view shown, the advanced mode in force and the diagram
// present.
struct Rule {
  const char* what;
  int id;
  MainMenuState state;
  bool enabled;
  bool checked;
  const char* text;
};

// The array is taken by reference so that its length N is deduced, and a table can grow without a
// count to keep in step.
template <std::size_t N>
void expectRules(const Rule (&rules)[N]) {
  for (const Rule& rule : rules) {
    // Every row goes through the same three checks below, so the failing line alone would not tell
    // which row broke. The trace adds the row's own words to each failure.
    SCOPED_TRACE(rule.what);
    const MainMenuItemState shown = mainMenuItemState(item(rule.id), rule.state);
    EXPECT_EQ(shown.enabled, rule.enabled);
    EXPECT_EQ(shown.checked, rule.checked);
    EXPECT_EQ(shown.text, QString::fromUtf8(rule.text));
  }
}

TEST(MainMenu, ItemsFollowTheWindowsState) {
  MainMenuState running;
  running.schedulerRunning = true;
  running.connected = true;
  MainMenuState waitingView;
  // The views are given as plain numbers here: the rows expect 3 to check mainShowWaiting and 4,
  // set in grouped, to check mainSearch. A shown view is greyed as well as checked, except the
  // search, which stays enabled while it is shown.
  waitingView.monitorView = 3;
  MainMenuState trees;
  trees.flowWindow = false;
  trees.filterBySelection = true;
  // Sorting by position is switched on while view 4 is shown, not the Active view. The item is
  // then expected greyed yet still checked: the setting survives although it cannot be changed
  // from there.
  MainMenuState grouped;
  grouped.grouping = true;
  grouped.sortByPosition = true;
  grouped.monitorView = 4;
  MainMenuState locked;
  locked.guiLocked = true;
  MainMenuState linked;
  linked.currentFlowHasLink = true;
  // Two of the four display switches are on. The rows for the animation and the templates use the
  // same state and expect no check mark, which shows that each item follows its own flag.
  MainMenuState switches;
  switches.showActionNames = true;
  switches.showItemDescriptions = true;
  MainMenuState watching;
  watching.dialogMonitorEnabled = true;
  watching.processWatchdogEnabled = true;
  // A copy of watching with the scheduler added, so the one difference between the two states is
  // the running scheduler. The watchdog item must lose its enabled state through it and keep its
  // check mark.
  MainMenuState watchingWhileRunning = watching;
  watchingWhileRunning.schedulerRunning = true;
  const Rule rules[] = {
      {"start when off", mainStartStop, {}, true, false, "&Start"},
      {"stop when on", mainStartStop, running, true, false, "&Stop"},
      {"clear only when stopped", mainClear, running, false, false, "&Clear"},
      {"clear all when stopped", mainClearAll, {}, true, false, "Clear all &lists"},
      {"check only when stopped", mainCheckErrors, running, false, false, "&Check for errors"},
      {"the shown view is checked and greyed", mainShowActive, {}, false, true, "Show &Active Files"},
      {"another view is offered", mainShowWaiting, {}, true, false, "Show Files &Waiting for Statuscode"},
      {"waiting shown", mainShowWaiting, waitingView, false, true, "Show Files &Waiting for Statuscode"},
      {"search stays enabled", mainSearch, grouped, true, true, "S&earch"},
      {"filter needs the diagram", mainFilterBySelection, trees, false, true, "Filter by &selection"},
      {"grouping checked", mainGroupByProject, grouped, true, true, "&Group files by project code"},
      {"sort by position only in the Active view", mainSortByPosition, grouped, false, true,
       "Sort by &position in active list"},
      {"sort by position offered", mainSortByPosition, {}, true, false, "Sort by &position in active list"},
      {"the lock is checked while locked", mainLockGui, locked, true, true, "&Lock GUI"},
      {"the lock is offered", mainLockGui, {}, true, false, "&Lock GUI"},
      {"goto link needs a link", mainGotoLink, {}, false, false, "&Goto link"},
      {"goto link with a link", mainGotoLink, linked, true, false, "&Goto link"},
      {"set link always", mainSetLink, {}, true, false, "Set lin&k"},
      {"action names checked", mainShowActionNames, switches, true, true, "S&how action names"},
      {"action names need the diagram", mainShowActionNames, trees, false, false, "S&how action names"},
      {"animation off", mainUseAnimation, switches, true, false, "Use &animation"},
      {"descriptions checked", mainShowItemDescriptions, switches, true, true, "Show &item descriptions"},
      {"templates off", mainShowTemplatesWhenStarted, switches, true, false, "Show filename &templates when started"},
      {"the dialog monitor checked when on", mainMonitorDialogs, watching, true, true, "&Monitor dialog boxes"},
      {"the dialog monitor unchecked when off", mainMonitorDialogs, {}, true, false, "&Monitor dialog boxes"},
      {"the watchdog checked when on", mainMonitorProcesses, watching, true, true, "Monitor &processes"},
      {"the watchdog greyed but checked while running", mainMonitorProcesses, watchingWhileRunning, false, true,
       "Monitor &processes"},
  };
  expectRules(rules);
  EXPECT_EQ(item(mainShowWaiting).prompt,
            QStringLiteral("Show files waiting for statuscode change in vandrel.example in monitor list"));
}

// The second argument is the lock. With it set, just the lock command itself passes among those
// tried, since a locked window could otherwise not be unlocked from its menu. mainShowFailed is
// tried both ways to show that the lock, not the command, decides.
TEST(MainMenu, ALockedGuiRunsOnlyTheLockCommand) {
  EXPECT_FALSE(mainCommandAllowed(mainShowFailed, true));
  EXPECT_FALSE(mainCommandAllowed(mainStartStop, true));
  EXPECT_TRUE(mainCommandAllowed(mainLockGui, true));
  EXPECT_TRUE(mainCommandAllowed(mainShowFailed, false));
  EXPECT_FALSE(mainCommandAllowed(mainSetLink, true));
}

TEST(MainMenu, TheFlowPopupFollowsTheFlowsAndProcessing) {
  MainMenuState running;
  running.schedulerRunning = true;
  // Whether a flow may be added or deleted depends on two flags together: with the scheduler
  // running, New and Delete are greyed until the current flow itself is stopped. Import, export,
  // options and install have rows with the scheduler running that expect them greyed.
  MainMenuState runningStoppedFlow = running;
  runningStoppedFlow.currentFlowStopped = true;
  // Auto switch is tried at the boundary: one flow greys it, two flows enable it. Its check mark
  // comes from autoSwitch, which is set for the pair alone.
  MainMenuState twoFlows;
  twoFlows.flowCount = 2;
  twoFlows.autoSwitch = true;
  MainMenuState oneFlow;
  oneFlow.flowCount = 1;
  const Rule rules[] = {
      {"new while stopped", mainNewFlow, {}, true, false, "&New"},
      {"no new while the current flow runs", mainNewFlow, running, false, false, "&New"},
      {"new beside a stopped flow", mainNewFlow, runningStoppedFlow, true, false, "&New"},
      {"no delete while the current flow runs", mainDeleteFlow, running, false, false, "&Delete"},
      {"delete a stopped flow", mainDeleteFlow, runningStoppedFlow, true, false, "&Delete"},
      {"a running flow can be stopped", mainStopFlow, running, true, false, "&Stop"},
      {"a stopped flow can be started", mainStopFlow, runningStoppedFlow, true, false, "&Start"},
      {"auto switch needs two flows", mainAutoSwitch, oneFlow, false, false, "Auto switch between all &flows"},
      {"auto switch checked", mainAutoSwitch, twoFlows, true, true, "Auto switch between all &flows"},
      {"import only when stopped", mainImportFlow, running, false, false, "&Import flow"},
      {"export only when stopped", mainExportFlow, running, false, false, "&Export current flow"},
      {"export when stopped", mainExportFlow, {}, true, false, "&Export current flow"},
      {"support info always", mainSupportInfo, running, true, false, "&Support info..."},
      {"options only when stopped", mainOptions, running, false, false, "&Options"},
      {"install only when stopped", mainInstall, running, false, false, "&Install..."},
  };
  expectRules(rules);
}

// The two modes behave like a pair of radio buttons: the one in force is checked and greyed, the
// other is unchecked and enabled. Both items are therefore looked at in both states, four rows in
// all.
TEST(MainMenu, TheModesCheckTheOneInForceAndOfferTheOther) {
  MainMenuState simple;
  simple.simpleMode = true;
  MainMenuState trees;
  trees.flowWindow = false;
  const Rule rules[] = {
      {"simple mode offered", mainSimpleMode, {}, true, false, "&Simple mode"},
      {"advanced mode in force", mainAdvancedMode, {}, false, true, "&Advanced mode"},
      {"simple mode in force", mainSimpleMode, simple, false, true, "&Simple mode"},
      {"advanced mode offered", mainAdvancedMode, simple, true, false, "&Advanced mode"},
      {"the picture needs the diagram", mainSaveFlowPicture, trees, false, false, "Save &picture of flow"},
      {"the picture of the diagram", mainSaveFlowPicture, {}, true, false, "Save &picture of flow"},
      {"description in the Flow popup", mainSetDescription, {}, true, false, "Set d&escription"},
      {"help always", mainOpenHelp, simple, true, false, "Open &Help"},
      {"about always", mainAbout, {}, true, false, "&About"},
      {"the web site always", mainWebsite, {}, true, false, "&Quorvane website..."},
  };
  expectRules(rules);
  EXPECT_EQ(item(mainWebsite).prompt, QStringLiteral("Open vandrel.example in a browser"));
}

TEST(MainMenu, AFlowsPictureIsNamedAfterItAndWrittenByItsSuffix) {
  // Characters that file systems reserve become one underscore each, with no runs merged: in the
  // second name the six characters between y and z give six underscores. The .png suffix is added
  // to the result.
  EXPECT_EQ(flowPictureName(QStringLiteral("a/b:c")), QStringLiteral("a_b_c.png"));
  EXPECT_EQ(flowPictureName(QStringLiteral("x\\y*?<>|\"z")), QStringLiteral("x_y______z.png"));
  // flowPictureFormat() both returns the format and may change its argument, so each path is a
  // variable that is checked again after the call. A path without a suffix gets .png appended;
  // .SVG is recognised whatever its case and is kept as typed.
  QString plain = QStringLiteral("/tmp/flow");
  EXPECT_EQ(flowPictureFormat(plain), FlowPictureFormat::png);
  EXPECT_EQ(plain, QStringLiteral("/tmp/flow.png"));
  QString vector = QStringLiteral("/tmp/flow.SVG");
  EXPECT_EQ(flowPictureFormat(vector), FlowPictureFormat::svg);
  EXPECT_EQ(vector, QStringLiteral("/tmp/flow.SVG"));
  QString png = QStringLiteral("/tmp/flow.png");
  EXPECT_EQ(flowPictureFormat(png), FlowPictureFormat::png);
  EXPECT_EQ(png, QStringLiteral("/tmp/flow.png"));
}

TEST(MainMenu, TheWindowMenuListsTheFlowsAndChecksTheCurrentOne) {
  // Window items are made from the flow names at run time. Their ids count up from 32700 in the
  // order of the names, so an item's position gives its flow: the second name, Proofs, gets 32701.
  const std::vector<MainMenuItem> items = windowMenuItems({QStringLiteral("Prepress"), QStringLiteral("Proofs")});
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].id, 32700);
  EXPECT_EQ(items[1].id, 32701);
  EXPECT_EQ(items[1].text, QStringLiteral("Proofs"));
  MainMenuState state;
  // The index counts from zero, so 1 means the second flow. The flow that is not current stays
  // enabled, as choosing it is how the operator switches.
  state.currentFlowIndex = 1;
  EXPECT_FALSE(mainMenuItemState(items[0], state).checked);
  EXPECT_TRUE(mainMenuItemState(items[1], state).checked);
  EXPECT_TRUE(mainMenuItemState(items[0], state).enabled);
  // Ids end at 32774: the 76th flow has no item.
  EXPECT_EQ(windowMenuItems(QStringList(80, QStringLiteral("flow"))).size(), 75u);
  // A locked GUI cannot switch flows through it.
  EXPECT_FALSE(mainCommandAllowed(items[0].id, true));
  EXPECT_TRUE(mainCommandAllowed(items[0].id, false));
}

TEST(MainMenu, AFlowsContextMenuOffersItsCommandsAndOffAFlowOnlyNew) {
  // Reduces a menu to its ids, so that whole menus can be compared in content and order at once.
  const auto ids = [](const std::vector<MainMenuItem>& items) {
    std::vector<int> found;
    for (const MainMenuItem& item : items) found.push_back(item.id);
    return found;
  };
  EXPECT_EQ(ids(flowContextMenu({})), std::vector<int>{mainNewFlow});
  // The four values are, in order, a flow is under the pointer, it is stopped, it has a link, and
  // the menu comes from the tab strip. The initialiser is positional, so reordering the fields
  // would silently change what these calls mean.
  const std::vector<MainMenuItem> stopped = flowContextMenu({true, true, false, false});
  EXPECT_EQ(ids(stopped), (std::vector<int>{mainNewFlow, mainDeleteFlow, mainStopFlow, mainExportFlow,
                                             mainSetDescription, mainDuplicateFlow, mainGotoLink,
                                             mainInsertBackground}));
  EXPECT_EQ(stopped[2].text, QStringLiteral("&Start"));
  // The tab strip drops "Goto link" for a flow without a link.
  const std::vector<MainMenuItem> tab = flowContextMenu({true, false, false, true});
  // The same position holds Start for a stopped flow and Stop for a running one; the command id is
  // the same and the text alone changes.
  EXPECT_EQ(tab[2].text, QStringLiteral("&Stop"));
  // The last entry is the background command, so the one before it tells whether the link item is
  // there: without a link it is the duplicate command, and with one, as on the next line, it is
  // mainGotoLink.
  EXPECT_EQ(ids(tab).end()[-2], mainDuplicateFlow);
  EXPECT_EQ(ids(flowContextMenu({true, false, true, true})).end()[-2], mainGotoLink);
}

}  // namespace

// Desktop conventions: groups parted by lines (never at a popup's edge nor
// doubled), Exit last in File, and shortcuts that each name one command.
TEST(MainMenu, GroupsArePartedAndExitIsLastWithUniqueShortcuts) {
  // Collected across all popups, not per popup, because two menus sharing a shortcut would clash
  // as much as two items of one menu.
  QStringList shortcuts;
  for (const MainMenuPopup& popup : mainMenu()) {
    SCOPED_TRACE(popup.title.toStdString());
    // front() and back() on an empty vector are undefined, so a popup without items has to be
    // passed over before its edges are looked at.
    if (popup.items.empty()) continue;
    EXPECT_NE(popup.items.front().id, menuSeparator);
    EXPECT_NE(popup.items.back().id, menuSeparator);
    for (std::size_t i = 1; i < popup.items.size(); ++i) {
      EXPECT_FALSE(popup.items[i].id == menuSeparator && popup.items[i - 1].id == menuSeparator);
    }
    for (const MainMenuItem& known : popup.items) {
      if (known.shortcut.isEmpty()) continue;
      EXPECT_FALSE(QKeySequence(known.shortcut).isEmpty()) << known.shortcut.toStdString();
      EXPECT_FALSE(shortcuts.contains(known.shortcut)) << known.shortcut.toStdString();
      shortcuts << known.shortcut;
    }
  }
  const std::vector<MainMenuItem>& file = mainMenu().front().items;
  // Fatal on purpose: with fewer than two items, file.size() - 2 further down would wrap round to
  // a huge unsigned index.
  ASSERT_GE(file.size(), 2u);
  EXPECT_EQ(file.back().id, mainExit);
  EXPECT_EQ(file.back().shortcut, QStringLiteral("Ctrl+Q"));
  EXPECT_EQ(file[file.size() - 2].id, menuSeparator);
  EXPECT_EQ(item(mainOpenHelp).shortcut, QStringLiteral("F1"));
  EXPECT_EQ(item(mainSearch).shortcut, QStringLiteral("Ctrl+F"));
}

// Alt and a letter reach one title of the menu bar and, in an open popup,
// one item; every text the update rules give an item is checked too.
TEST(MainMenu, EveryMenuHasOneMnemonicPerItemAtTheStartOfAWord) {
  QStringList titles;
  for (const MainMenuPopup& popup : mainMenu()) {
    titles << popup.title;
    QStringList texts;
    for (const MainMenuItem& known : popup.items) {
      // Separators are left out because mnemonicFaults() counts a text without a mnemonic as a
      // fault.
      if (known.id != menuSeparator) texts << known.text;
    }
    EXPECT_EQ(guitest::mnemonicFaults(texts), QStringList()) << popup.title.toStdString();
    // Texts can change with the state, as when mainStopFlow turns from Stop to Start. A letter
    // that is unique in the table's own texts may clash after such a change, so the renamed texts
    // are checked with both flags off and again with both on.
    for (const bool on : {false, true}) {
      MainMenuState state;
      state.connected = state.currentFlowStopped = on;
      QStringList renamed;
      for (const MainMenuItem& known : popup.items) {
        if (known.id != menuSeparator) renamed << mainMenuItemState(known, state).text;
      }
      EXPECT_EQ(guitest::mnemonicFaults(renamed), QStringList()) << popup.title.toStdString();
    }
  }
  EXPECT_EQ(guitest::mnemonicFaults(titles), QStringList());
  // The flow tree's and the tab strip's menu, in each of its forms.
  for (const bool stopped : {false, true}) {
    for (const bool fromTabs : {false, true}) {
      QStringList texts;
      for (const MainMenuItem& known : flowContextMenu({true, stopped, false, fromTabs})) texts << known.text;
      EXPECT_EQ(guitest::mnemonicFaults(texts), QStringList()) << stopped << fromTabs;
    }
  }
}

// Checks the checker itself with texts whose faults are known, since an empty list from
// mnemonicFaults() proves something only if it does report faults.
TEST(MainMenu, TheMnemonicCheckFindsEachFault) {
  struct Case {
    QStringList texts;
    int faults;
  };
  // One text can count more than once. For "Flo&w" beside "&Window" the second w is taken, and F
  // starts a word that no text uses, which makes 2. "S&earch" adds nothing in the last row,
  // because its S already belongs to "&Show".
  const Case cases[] = {
      {{"&File", "F&low", "&Window"}, 0},
      {{"Flo&w", "&Window"}, 2},                         // one letter twice, and "F" is free
      {{"&New", "Delete"}, 1},                           // none
      {{"Size (&0 means none)", "&Open"}, 2},            // a digit inside parentheses
      {{"Se&t link", "&Goto link"}, 2},                  // "S" and "l" start words and are free
      {{"S&earch", "&Show", "Set &link", "A && B"}, 1},  // "&&" is no mnemonic
  };
  for (const Case& c : cases) {
    EXPECT_EQ(guitest::mnemonicFaults(c.texts).size(), c.faults) << c.texts.join(u'|').toStdString();
  }
}
