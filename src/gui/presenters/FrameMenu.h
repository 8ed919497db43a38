// The main menu's side of the window without widgets: the state its update
// rules look at (the engine's, the loaded flows' and settings', and what the
// window's views show), whether a command chosen from it runs, on which
// flow, and what its failure shows, the automatic switch between flows
// that the Flow popup turns on and off, and the items of a flow menu. The
// window builds the menu bar and carries the command out. GUI thread only.
#pragma once

#include "gui/presenters/MainMenu.h"

#include <QString>

#include <functional>

class FlowGroup;

namespace gui {

class FrameBackend;

class FrameMenu {
 public:
  // What the window's views show now.
  struct Shown {
    bool connected = false;    // processing was started by the operator
    bool flowWindow = true;    // the diagram, not the trees
    int monitorView = 0;       // the monitor list's view (4: search)
    bool grouping = false;
    bool filterBySelection = false;
    bool sortByPosition = false;
    bool layoutUndoable = false;  // the diagram keeps the places of its last automatic layout
  };
  struct View {
    std::function<Shown()> shown;
    // The automatic switch's timer runs, or stops.
    std::function<void(bool on)> autoSwitchTimer;
    // The window carries the command out on `flow` (null: none loaded).
    std::function<void(int id, FlowGroup* flow)> run;
    // A message box with a failed command's message.
    std::function<void(const QString& text)> failed;
  };

  FrameMenu(FrameBackend& backend, View view);

  MainMenuState state() const;
  // A command of the menu, a shortcut or a flow menu (`flow`: the flow menu's
  // flow): refused by the lock rule, else run on its flow; a CWException it
  // throws is shown.
  void command(int id, FlowGroup* flow);
  // A shortcut reaches its command without the popup's update: the item's
  // own rule decides as the popup would have.
  bool shortcutRuns(const MainMenuItem& item) const;
  // The flow a command acts on: the one of the menu it came from (a flow
  // menu's), else the current flow; null before loading.
  FlowGroup* commandFlow(FlowGroup* given) const;
  // While the GUI is locked only the lock command runs.
  bool runs(int id) const;
  // The items of a flow menu for `flow` (null: off a flow), on the flow tree
  // or the tab strip; none (no menu) on the tab strip while the GUI is locked.
  std::vector<MainMenuItem> flowMenu(const FlowGroup* flow, bool fromTabs) const;
  void toggleAutoSwitch();
  bool autoSwitch() const { return autoSwitch_; }

 private:
  FrameBackend& backend_;
  View view_;
  bool autoSwitch_ = false;
};

}  // namespace gui
