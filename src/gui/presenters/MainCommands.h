// The main window's commands as one table: a row per command gives its id,
// its popup of the menu bar (none for a command only a shortcut, a flow
// menu or the window sends), its text with its mnemonic ("&" before the
// letter), status-bar tip, shortcut, the rules that enable, check and name
// it by the window's state, and its handler with what it hands on. The
// menu bar (mainMenu), the update rules (mainMenuItemState), the routing
// (routeMainCommand) and the window's run of a command are all read from
// it; a new command is one row. GUI thread only.
#pragma once

#include "gui/presenters/MainMenu.h"

#include <vector>

class FlowGroup;

namespace dialogs {
class Prompts;
}

namespace gui {

class ErrorListCheck;
class FlowCommands;
class FrameMenu;
class FrameViews;
class OptionsCommands;
class ToolCommands;
class ViewCommands;

// What a handler is handed: the row's argument (a view, a switch, an id, a
// flow's index) and the flow the command acts on (never null for a row
// that needs a flow).
struct MainCommandCall {
  int argument = 0;
  FlowGroup* flow = nullptr;
};

// What the handlers act on: the presenters that decide a command, and what
// only the window does (its own windows and its widgets). The main window
// is the one there is.
class MainCommandWindow {
 public:
  virtual ~MainCommandWindow() = default;
  virtual ViewCommands& viewCommands() = 0;
  virtual FlowCommands& flowCommands() = 0;
  virtual ToolCommands& toolCommands() = 0;
  virtual OptionsCommands& optionsCommands() = 0;
  virtual ErrorListCheck& errorListCheck() = 0;
  virtual FrameViews& views() = 0;
  virtual FrameMenu& menu() = 0;
  virtual dialogs::Prompts& prompts() = 0;
  // Processing was started by the operator.
  virtual bool connected() const = 0;
  virtual void startStop() = 0;
  virtual void exit() = 0;
  // The diagram's automatic layout (`undo`: back to the places before it) and its options.
  virtual void autoLayout(bool undo) = 0;
  virtual void openAutoLayoutOptions() = 0;
  // The monitor list: a view (0 active ... 4 search), Clear (`all`: every
  // list), its switches.
  virtual void showMonitorView(int view) = 0;
  virtual void clearMonitor(bool all) = 0;
  virtual void toggleGrouping() = 0;
  virtual void toggleFilterBySelection() = 0;
  virtual void toggleSortByPosition() = 0;
  // The windows the window opens itself.
  virtual void openFindFolder() = 0;
  virtual void exportFlow(FlowGroup& flow) = 0;
  virtual void showSupportInfo() = 0;
  virtual void openRegExTest() = 0;
  virtual void openUploadFiles() = 0;
  virtual void runUpgrade() = 0;
  virtual void install() = 0;
  virtual void showAbout() = 0;
};

using MainCommandHandler = void (*)(MainCommandWindow& window, const MainCommandCall& call);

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
  MainCommandHandler handler = nullptr;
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
