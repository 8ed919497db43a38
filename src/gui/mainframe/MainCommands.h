// The main window's commands as one table: a row per command gives its id,
// its popup of the menu bar (none for a command only a shortcut, a flow
// menu or the window sends), its text with its mnemonic ("&" before the
// letter), status-bar tip, shortcut, the rules that enable, check and name
// it by the window's state, and the handler it runs with what it hands on.
// The menu bar (mainMenu), the update rules (mainMenuItemState) and the
// routing (FrameCommands) are all read from it. GUI thread only.
#pragma once

#include "gui/mainframe/MainMenu.h"

#include <functional>
#include <vector>

class FlowGroup;

namespace gui {

// What a handler is handed: the row's argument (a view, a switch, an id, a
// flow's index) and the flow the command acts on (never null for a row
// that needs a flow).
struct MainCommandCall {
  int argument = 0;
  FlowGroup* flow = nullptr;
};

// What the window does for each command; the rows name the one they run.
struct MainCommandHandlers {
  using Handler = std::function<void(const MainCommandCall& call)>;
  // File and processing.
  Handler startStop, checkErrors, lockGui, options, exit;
  // The diagram's switches of the settings (argument: the command id), the
  // simple (argument 1) or advanced mode, the automatic layout, the flow or
  // the configuration window (argument: the command id).
  Handler toggleSetting, simpleMode, autoLayout, autoLayoutOptions, undoAutoLayout, findFolder, switchView;
  // The Flow popup and the flow menus (those with a flow get it).
  Handler newFlow, importFlow, autoSwitch, supportInfo;
  Handler deleteFlow, startStopFlow, duplicateFlow, exportFlow, describeFlow, setLink, gotoLink, insertBackground,
      saveFlowPicture;
  // The Window menu: argument is the index of the flow that becomes current.
  Handler selectFlow;
  // The monitor list: a view (0 active ... 4 search), Clear (argument 1: all lists), its switches.
  Handler monitorView, clear, toggleGrouping, toggleFilterBySelection, toggleSortByPosition;
  // Tools and Help.
  Handler regExTest, monitorProcesses, monitorDialogs, activateFiles, uploadFiles, upgrade;
  Handler install, openHelp, about, website;
};

enum class MainPopup { none, file, view, monitor, flow, tools, window, help };

using MainMenuRule = bool (*)(const MainMenuState& state);
using MainMenuText = QString (*)(const MainMenuState& state);

struct MainCommandRow {
  int id = 0;
  MainPopup popup = MainPopup::none;
  bool lineBefore = false;  // a line parts it from the item above
  QString text;             // the mnemonic's letter follows "&"
  QString tip = {};
  QString shortcut = {};  // QKeySequence's portable text, empty for none
  MainMenuRule enabledWhen = nullptr;  // null: always enabled
  MainMenuRule checkedWhen = nullptr;  // null: never checked
  MainMenuText textWhen = nullptr;     // null: the text stays
  MainCommandHandlers::Handler MainCommandHandlers::*handler = nullptr;
  int argument = 0;
  bool needsFlow = false;  // runs only with a flow to act on
};

// Every command, popups in menu-bar order, items in popup order.
const std::vector<MainCommandRow>& mainCommands();
// The row of `id`; null for none (the Window menu's flows have no row).
const MainCommandRow* mainCommand(int id);
// The letter after the single "&" of a menu text, lower-cased; null for none.
QChar menuMnemonic(const QString& text);

}  // namespace gui
