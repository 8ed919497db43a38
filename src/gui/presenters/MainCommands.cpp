/*
 * Holds the window's commands as a table of data: each row joins an id with its texts, its place
 * in the menu, the rules for its state and the handler that carries it out. The rules read a
 * MainMenuState snapshot and have no access to the window, while a handler gets the window and the
 * call's flow and argument. mainCommands() builds the table once and mainCommand() finds a row in
 * it by id, so the rows must stay where they are once built. menuMnemonic() works on item texts
 * alone and needs no table.
 */
#include "gui/presenters/MainCommands.h"

#include "dialogs/presenters/HelpPages.h"
#include "dialogs/presenters/Prompts.h"
#include "gui/presenters/ErrorListCheck.h"
#include "gui/presenters/FlowCommands.h"
#include "gui/presenters/FrameMenu.h"
#include "gui/presenters/FrameViews.h"
#include "gui/presenters/OptionsCommands.h"
#include "gui/presenters/ToolCommands.h"
#include "gui/presenters/ViewCommands.h"

#include <unordered_map>

namespace gui {

namespace {

using W = MainCommandWindow;
using C = MainCommandCall;
using S = MainMenuState;

// The update rules, by what they look at.
bool stopped(const S& s) { return !s.schedulerRunning; }
// Used for items that act on the drawn diagram or on what is selected in it, such as the layout
// commands and the filter by selection; they are off while the trees show.
bool diagramShown(const S& s) { return s.flowWindow; }
// Flows may be created or deleted while the engine runs, provided the current flow is itself
// stopped. With the scheduler running and the current flow active the answer is false; stopping
// that one flow turns it true without stopping the rest. With no current flow FrameMenu::state()
// leaves currentFlowStopped false once a model is loaded, so then the scheduler alone decides.
bool flowsChangeable(const S& s) { return stopped(s) || s.currentFlowStopped; }
// The monitor's views: the one shown is checked, the others are offered.
template <int view>
bool viewShown(const S& s) { return s.monitorView == view; }
// The view's number is a template argument so that each instance is a plain function of the
// snapshot, like the other rules, and needs no captured value. With monitorView at 2, viewShown<2>
// checks the failed files' item and viewOffered<2> disables it, while viewOffered<0> leaves the
// active files on offer. The number must match the row's argument, which is what the handler
// passes to showMonitorView(). Search uses only the checked rule, so it can be chosen again while
// it shows.
template <int view>
bool viewOffered(const S& s) { return s.monitorView != view; }

// The caption follows connected, which is what the operator asked for, whereas stopped() follows
// schedulerRunning. The two can differ: with connected false and the scheduler still running, the
// item reads Start while Options stays disabled.
QString startStopText(const S& s) { return s.connected ? QStringLiteral("&Stop") : QStringLiteral("&Start"); }
// The text names what choosing the item would do, so a stopped flow reads Start. With flows loaded
// but none current, the snapshot's flag is false and the text is Stop.
QString flowStartStopText(const S& s) { return s.currentFlowStopped ? QStringLiteral("&Start") : QStringLiteral("&Stop"); }

// These short names keep the rows below readable. They share the file's scope with the rules, so a
// lambda in the table that named a parameter file, view or flow would hide one of them; the rows
// use w, c and s.
constexpr auto file = MainPopup::file;
constexpr auto view = MainPopup::view;
constexpr auto monitor = MainPopup::monitor;
constexpr auto flow = MainPopup::flow;
constexpr auto tools = MainPopup::tools;
constexpr auto help = MainPopup::help;
// Marks a row that has no item in the menu bar. Such a row is still in the table, so mainCommand()
// finds it by its id and its handler runs like the others.
constexpr auto none = MainPopup::none;

// The fields are named in the order the row type declares them, as designated initializers must
// be, so argument comes after needsFlow and handler. A handler that dereferences c.flow sets
// needsFlow, and a new one must do the same, because the flow can be null before loading. Commands
// that differ by a value share a handler body and read c.argument: simple mode passes 1 and
// advanced mode 0, Clear passes 0 and Clear all 1, and the setting toggles pass their own id. A
// row without enabledWhen sets no condition of its own.
std::vector<MainCommandRow> table() {
  // Exit comes last in File, below a line, as in every desktop program.
  return {
      {.id = mainStartStop, .popup = file, .text = QStringLiteral("&Start"), .tip = QStringLiteral("Start or stop Vandrel"),
       .textWhen = startStopText, .handler = [](W& w, const C&) { w.startStop(); }},
      {.id = mainOptions, .popup = file, .text = QStringLiteral("&Options"), .tip = QStringLiteral("Show options dialog"),
       .shortcut = QStringLiteral("Ctrl+,"), .enabledWhen = stopped, .handler = [](W& w, const C&) { w.optionsCommands().openOptions(); }},
      {.id = mainCheckErrors, .popup = file, .text = QStringLiteral("&Check for errors"),
       .tip = QStringLiteral("Checks actions and folders for errors and highlights items with errors"),
       .shortcut = QStringLiteral("F7"), .enabledWhen = stopped, .handler = [](W& w, const C&) { w.errorListCheck().checkAsked(); }},
      {.id = mainImportFlow, .popup = file, .lineBefore = true, .text = QStringLiteral("&Import flow"),
       .tip = QStringLiteral("Import a new flow"), .shortcut = QStringLiteral("Ctrl+I"), .enabledWhen = stopped,
       .handler = [](W& w, const C&) { w.flowCommands().importFlow(); }},
      {.id = mainExportFlow, .popup = file, .text = QStringLiteral("&Export current flow"),
       .tip = QStringLiteral("Exports current flow"), .shortcut = QStringLiteral("Ctrl+E"), .enabledWhen = stopped,
       .handler = [](W& w, const C& c) { w.exportFlow(*c.flow); }, .needsFlow = true},
      {.id = mainExit, .popup = file, .lineBefore = true, .text = QStringLiteral("E&xit"),
       .tip = QStringLiteral("Exit Vandrel and save settings"), .shortcut = QStringLiteral("Ctrl+Q"), .handler = [](W& w, const C&) { w.exit(); }},

      {.id = mainLockGui, .popup = view, .text = QStringLiteral("&Lock GUI"),
       .tip = QStringLiteral("Locks Vandrel, you have to enter a password to make any changes"),
       .checkedWhen = [](const S& s) { return s.guiLocked; }, .handler = [](W& w, const C&) { w.viewCommands().lockGui(); }},
      {.id = mainSimpleMode, .popup = view, .lineBefore = true, .text = QStringLiteral("&Simple mode"),
       .tip = QStringLiteral("Switch to simple mode where only the most basic functionality is available"),
       .enabledWhen = [](const S& s) { return !s.simpleMode; }, .checkedWhen = [](const S& s) { return s.simpleMode; },
       .handler = [](W& w, const C& c) { w.viewCommands().setSimpleMode(c.argument != 0); }, .argument = 1},
      {.id = mainAdvancedMode, .popup = view, .text = QStringLiteral("&Advanced mode"),
       .tip = QStringLiteral("Switch to advanced mode (default) where the full functionality is available"),
       .enabledWhen = [](const S& s) { return s.simpleMode; }, .checkedWhen = [](const S& s) { return !s.simpleMode; },
       .handler = [](W& w, const C& c) { w.viewCommands().setSimpleMode(c.argument != 0); }, .argument = 0},

      {.id = mainShowActive, .popup = monitor, .text = QStringLiteral("Show &Active Files"),
       .tip = QStringLiteral("Show active files in monitor list"), .enabledWhen = viewOffered<0>,
       .checkedWhen = viewShown<0>, .handler = [](W& w, const C& c) { w.showMonitorView(c.argument); }, .argument = 0},
      {.id = mainShowFinished, .popup = monitor, .text = QStringLiteral("Show F&inished Actions"),
       .tip = QStringLiteral("Show successfully finished actions in monitor log"), .enabledWhen = viewOffered<1>,
       .checkedWhen = viewShown<1>, .handler = [](W& w, const C& c) { w.showMonitorView(c.argument); }, .argument = 1},
      {.id = mainShowFailed, .popup = monitor, .text = QStringLiteral("Show &Failed Files"),
       .tip = QStringLiteral("Show failed files in monitor list"), .enabledWhen = viewOffered<2>,
       .checkedWhen = viewShown<2>, .handler = [](W& w, const C& c) { w.showMonitorView(c.argument); }, .argument = 2},
      {.id = mainShowWaiting, .popup = monitor, .text = QStringLiteral("Show Files &Waiting for Statuscode"),
       .tip = QStringLiteral("Show files waiting for statuscode change in vandrel.example in monitor list"),
       .enabledWhen = viewOffered<3>, .checkedWhen = viewShown<3>, .handler = [](W& w, const C& c) { w.showMonitorView(c.argument); }, .argument = 3},
      {.id = mainFilterBySelection, .popup = monitor, .lineBefore = true, .text = QStringLiteral("Filter by &selection"),
       .tip = QStringLiteral("Only show files from selected folders in the current flow"), .enabledWhen = diagramShown,
       .checkedWhen = [](const S& s) { return s.filterBySelection; }, .handler = [](W& w, const C&) { w.toggleFilterBySelection(); }},
      {.id = mainGroupByProject, .popup = monitor, .text = QStringLiteral("&Group files by project code"),
       .tip = QStringLiteral("Group items by projectcode"), .checkedWhen = [](const S& s) { return s.grouping; },
       .handler = [](W& w, const C&) { w.toggleGrouping(); }},
      {.id = mainSearch, .popup = monitor, .lineBefore = true, .text = QStringLiteral("S&earch"),
       .tip = QStringLiteral("Search all logs for a given text"), .shortcut = QStringLiteral("Ctrl+F"),
       .checkedWhen = viewShown<4>, .handler = [](W& w, const C& c) { w.showMonitorView(c.argument); }, .argument = 4},
      {.id = mainClear, .popup = monitor, .lineBefore = true, .text = QStringLiteral("&Clear"),
       .tip = QStringLiteral("Clear currently shown list"), .enabledWhen = stopped, .handler = [](W& w, const C& c) { w.clearMonitor(c.argument != 0); }, .argument = 0},
      {.id = mainClearAll, .popup = monitor, .text = QStringLiteral("Clear all &lists"), .tip = QStringLiteral("Clear all lists"),
       .enabledWhen = stopped, .handler = [](W& w, const C& c) { w.clearMonitor(c.argument != 0); }, .argument = 1},
      {.id = mainSortByPosition, .popup = monitor, .lineBefore = true, .text = QStringLiteral("Sort by &position in active list"),
       .tip = QStringLiteral("Show files in the order they will be processed"), .enabledWhen = viewShown<0>,
       .checkedWhen = [](const S& s) { return s.sortByPosition; }, .handler = [](W& w, const C&) { w.toggleSortByPosition(); }},

      {.id = mainNewFlow, .popup = flow, .text = QStringLiteral("&New"), .tip = QStringLiteral("Create a new flow"),
       .shortcut = QStringLiteral("Ctrl+N"), .enabledWhen = flowsChangeable, .handler = [](W& w, const C&) { w.flowCommands().newFlow(); }},
      {.id = mainDeleteFlow, .popup = flow, .text = QStringLiteral("&Delete"), .tip = QStringLiteral("Delete current flow"),
       .enabledWhen = flowsChangeable, .handler = [](W& w, const C& c) { w.flowCommands().deleteFlow(*c.flow); }, .needsFlow = true},
      {.id = mainStopFlow, .popup = flow, .text = QStringLiteral("&Stop"), .tip = QStringLiteral("Start or stop current flow"),
       .textWhen = flowStartStopText, .handler = [](W& w, const C& c) { w.flowCommands().startStopFlow(*c.flow, w.connected()); }, .needsFlow = true},
      {.id = mainSetDescription, .popup = flow, .lineBefore = true, .text = QStringLiteral("Set d&escription"),
       .tip = QStringLiteral("Set description for this item"), .handler = [](W& w, const C& c) { w.flowCommands().describeFlow(*c.flow); }, .needsFlow = true},
      {.id = mainSetLink, .popup = flow, .text = QStringLiteral("Set lin&k"),
       .tip = QStringLiteral("Set link associated with this flow"), .handler = [](W& w, const C& c) { w.viewCommands().setLink(*c.flow); }, .needsFlow = true},
      {.id = mainGotoLink, .popup = flow, .text = QStringLiteral("&Goto link"),
       .tip = QStringLiteral("Goto link associated with this flow"),
       .enabledWhen = [](const S& s) { return s.currentFlowHasLink; }, .handler = [](W& w, const C& c) { w.viewCommands().gotoLink(*c.flow); }, .needsFlow = true},
      {.id = mainInsertBackground, .popup = flow, .text = QStringLiteral("Insert &background picture"),
       .handler = [](W& w, const C& c) { w.viewCommands().insertBackground(*c.flow); }, .needsFlow = true},
      {.id = mainAutoLayout, .popup = flow, .lineBefore = true, .text = QStringLiteral("Auto &Layout"),
       .tip = QStringLiteral("Rearrange nodes in current flow"), .enabledWhen = diagramShown, .handler = [](W& w, const C&) { w.autoLayout(false); }},
      {.id = mainAutoLayoutOptions, .popup = flow, .text = QStringLiteral("Auto Layout &options"),
       .tip = QStringLiteral("Options for automatic layout"), .enabledWhen = diagramShown, .handler = [](W& w, const C&) { w.openAutoLayoutOptions(); }},
      {.id = mainUndoAutoLayout, .popup = flow, .text = QStringLiteral("&Undo Auto Layout"),
       .tip = QStringLiteral("Undo last auto layout"),
       .enabledWhen = [](const S& s) { return s.flowWindow && s.layoutUndoable; }, .handler = [](W& w, const C&) { w.autoLayout(true); }},
      {.id = mainSaveFlowPicture, .popup = flow, .lineBefore = true, .text = QStringLiteral("Save &picture of flow"),
       .tip = QStringLiteral("Saves bitmap of current flow, png format saves with alpha blend information"),
       .enabledWhen = diagramShown, .handler = [](W& w, const C& c) { w.viewCommands().saveFlowPicture(*c.flow); }, .needsFlow = true},
      {.id = mainShowActionNames, .popup = flow, .lineBefore = true, .text = QStringLiteral("S&how action names"),
       .tip = QStringLiteral("Show action names graphically in flow"), .enabledWhen = diagramShown,
       .checkedWhen = [](const S& s) { return s.showActionNames; }, .handler = [](W& w, const C& c) { w.viewCommands().toggleSetting(c.argument); },
       .argument = mainShowActionNames},
      {.id = mainShowTemplatesWhenStarted, .popup = flow, .text = QStringLiteral("Show filename &templates when started"),
       .tip = QStringLiteral("Filename templates can be hidden when a flow is running"),
       .checkedWhen = [](const S& s) { return s.showTemplatesWhenStarted; }, .handler = [](W& w, const C& c) { w.viewCommands().toggleSetting(c.argument); },
       .argument = mainShowTemplatesWhenStarted},
      {.id = mainUseAnimation, .popup = flow, .text = QStringLiteral("Use &animation"), .tip = QStringLiteral("Use animation in flow"),
       .checkedWhen = [](const S& s) { return s.useAnimation; }, .handler = [](W& w, const C& c) { w.viewCommands().toggleSetting(c.argument); }, .argument = mainUseAnimation},
      {.id = mainShowItemDescriptions, .popup = flow, .text = QStringLiteral("Show &item descriptions"),
       .tip = QStringLiteral("Display item description when mouse hovers over an item in flow"),
       .checkedWhen = [](const S& s) { return s.showItemDescriptions; }, .handler = [](W& w, const C& c) { w.viewCommands().toggleSetting(c.argument); },
       .argument = mainShowItemDescriptions},
      {.id = mainAutoSwitch, .popup = flow, .lineBefore = true, .text = QStringLiteral("Auto switch between all &flows"),
       .tip = QStringLiteral("Automatically jump to next flow every 20 seconds"),
       .enabledWhen = [](const S& s) { return s.flowCount > 1; }, .checkedWhen = [](const S& s) { return s.autoSwitch; },
       .handler = [](W& w, const C&) { w.menu().toggleAutoSwitch(); }},

      {.id = mainRegExTest, .popup = tools, .text = QStringLiteral("&Test regular expression"),
       .tip = QStringLiteral("Test regular expression"), .handler = [](W& w, const C&) { w.openRegExTest(); }},
      {.id = mainMonitorDialogs, .popup = tools, .text = QStringLiteral("&Monitor dialog boxes"),
       .tip = QStringLiteral("Options for simulating mouse clicks in selected dialog boxes"), .enabledWhen = stopped,
       .checkedWhen = [](const S& s) { return s.dialogMonitorEnabled; }, .handler = [](W& w, const C&) { w.toolCommands().monitorDialogs(); }},
      {.id = mainMonitorProcesses, .popup = tools, .text = QStringLiteral("Monitor &processes"),
       .tip = QStringLiteral("Monitor running programs on this computer"), .enabledWhen = stopped,
       .checkedWhen = [](const S& s) { return s.processWatchdogEnabled; }, .handler = [](W& w, const C&) { w.toolCommands().monitorProcesses(); }},
      {.id = mainFindFolder, .popup = tools, .lineBefore = true, .text = QStringLiteral("&Find Folder"),
       .tip = QStringLiteral("Search all flows to find a folder"), .shortcut = QStringLiteral("Ctrl+Shift+F"),
       .handler = [](W& w, const C&) { w.openFindFolder(); }},
      {.id = mainActivateFiles, .popup = tools, .text = QStringLiteral("&Activate Files"),
       .tip = QStringLiteral("Create xml files that are read in Import action with type Activation XML"),
       .enabledWhen = stopped, .handler = [](W& w, const C&) { w.toolCommands().activateFiles(); }},

      {.id = mainOpenHelp, .popup = help, .text = QStringLiteral("Open &Help"), .tip = QStringLiteral("Open Vandrel help"),
       .shortcut = QStringLiteral("F1"), .handler = [](W& w, const C&) { w.prompts().openFolder(dialogs::helpPagePath(dialogs::programHelpFolder(), 0)); }},
      {.id = mainAbout, .popup = help, .text = QStringLiteral("&About"), .tip = QStringLiteral("Display About box"),
       .handler = [](W& w, const C&) { w.showAbout(); }},
      {.id = mainWebsite, .popup = help, .lineBefore = true, .text = QStringLiteral("&Quorvane website..."),
       .tip = QStringLiteral("Open vandrel.example in a browser"), .handler = [](W& w, const C&) { w.prompts().openUrl(makerWebsite); }},
      {.id = mainSupportInfo, .popup = help, .text = QStringLiteral("&Support info..."),
       .tip = QStringLiteral("Information for Quorvane support staff and list of recent changes"),
       .handler = [](W& w, const C&) { w.showSupportInfo(); }},
      {.id = mainInstall, .popup = help, .text = QStringLiteral("&Install..."),
       .tip = QStringLiteral("Enter and check the Quorvane accounts"), .enabledWhen = stopped, .handler = [](W& w, const C&) { w.install(); }},
      {.id = mainUpgrade, .popup = help, .text = QStringLiteral("U&pdate"),
       .tip = QStringLiteral("Checks for new version and downloads if upgrade is found, even after upgrade is downloaded "
                             "you can still cancel upgrade"),
       .handler = [](W& w, const C&) { w.runUpgrade(); }},
      {.id = mainUploadFiles, .popup = help, .text = QStringLiteral("&Upload files to Quorvane FTP"),
       .tip = QStringLiteral("Opens dialog box that helps you to upload files to Quorvane ftp for help with support"),
       .handler = [](W& w, const C&) { w.openUploadFiles(); }},

      // Sent by a flow menu or the window, with no item of the menu bar.
      {.id = mainDuplicateFlow, .popup = none, .text = QStringLiteral("Duplicate"), .handler = [](W& w, const C& c) { w.flowCommands().duplicateFlow(*c.flow); },
       .needsFlow = true},
      {.id = FrameViews::configurationWindow, .popup = none, .text = {},
       .tip = QStringLiteral("Switch to old style action view"), .handler = [](W& w, const C& c) { w.views().command(c.argument); },
       .argument = FrameViews::configurationWindow},
      {.id = FrameViews::flowWindow, .popup = none, .text = {}, .tip = QStringLiteral("Switch to workflow view (default)"),
       .handler = [](W& w, const C& c) { w.views().command(c.argument); }, .argument = FrameViews::flowWindow},
      // The Window menu's flows (mainFirstFlow ... mainLastFlow): the argument is the flow's index.
      {.id = mainFirstFlow, .popup = none, .text = {},
       .handler = [](W& w, const C& c) { w.flowCommands().selectFlow(c.argument); }},
  };
}

}  // namespace

// Gives the rows in the order they are written in the table, which is also the order inside each
// popup.
const std::vector<MainCommandRow>& mainCommands() {
  // Built on the first call and kept until the program ends. The vector is const and never grows,
  // which is what lets mainCommand() hand out pointers to its rows; a table built anew on each
  // call would leave them dangling.
  static const std::vector<MainCommandRow> commands = table();
  return commands;
}

// The pointer belongs to the table, so the caller must not free it and may keep it. The search is
// by exact id: the Window menu's flows have a single row, under mainFirstFlow, so a caller with
// another id of that range has to look up mainFirstFlow and pass the flow's index as the argument.
const MainCommandRow* mainCommand(int id) {
  // The index is filled once, on the first search. Its initializer calls mainCommands(), so the
  // table is complete before the index is and, as statics go in reverse order, is destroyed after
  // it; the pointers stay valid for the whole life of the index.
  static const std::unordered_map<int, const MainCommandRow*> byId = [] {
    std::unordered_map<int, const MainCommandRow*> found;
    // The loop must take the rows by reference, since the address of a copy would be lost after
    // each turn. emplace() keeps an entry that is already there, so if two rows had the same id
    // the earlier one would be found and the later one never reached.
    for (const MainCommandRow& command : mainCommands()) found.emplace(command.id, &command);
    return found;
  }();
  const auto found = byId.find(id);
  // An id without a row gives null, which the caller has to test before it reads the row.
  return found == byId.end() ? nullptr : found->second;
}

// Finds the letter that follows the first single ampersand, in lower case so that it can be
// compared without regard to case: "E&xit" gives x and "&Start" gives s. A text without such a
// letter, an empty one included, gives a null QChar.
QChar menuMnemonic(const QString& text) {
  // Stopping one short of the end keeps text[i + 1] inside the string, so an ampersand at the very
  // end is no mnemonic. The size is signed, so an empty text ends the loop at once.
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    // In "A && &B" the ampersand at 2 is followed by another, so this test fails and the search
    // goes on; the one at 5 is followed by B, and the answer is b.
    if (text[i + 1] != u'&') return text[i + 1].toLower();
    // Without this extra step the second ampersand of the pair would be taken for the start of a
    // mnemonic, and "A && B" would give the space after it.
    ++i;  // "&&" is a plain ampersand
  }
  return {};
}

}  // namespace gui
