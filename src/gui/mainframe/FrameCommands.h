// Where a command of the main menu, a shortcut or a flow menu goes, without
// widgets: each id to its handler, a flow's command only with a flow, the
// Window menu's ids as flow indexes and the monitor's as its views. The
// window binds each handler to the presenter that decides it, or to the
// window for what only opens a window or acts on a widget. An id no handler
// takes does nothing. GUI thread only.
#pragma once

#include <functional>

class FlowGroup;

namespace gui {

class FrameCommands {
 public:
  using Action = std::function<void()>;
  using FlowAction = std::function<void(FlowGroup& flow)>;

  struct Handlers {
    // File and processing.
    Action startStop, checkErrors, lockGui, options, exit;
    // The View popup: a diagram switch of the settings (its command id), the
    // simple or the advanced mode, the automatic layout; the flow or the
    // configuration window (its command id).
    std::function<void(int id)> toggleSetting;
    std::function<void(bool simple)> simpleMode;
    Action autoLayout, autoLayoutOptions, undoAutoLayout, findFolder;
    std::function<void(int id)> switchView;
    // The Flow popup and the flow menus.
    Action newFlow, importFlow, autoSwitch, supportInfo;
    FlowAction deleteFlow, startStopFlow, duplicateFlow, exportFlow, describeFlow, setLink, gotoLink,
        insertBackground, saveFlowPicture;
    // The Window menu: the flow at this index of the list becomes current.
    std::function<void(int index)> selectFlow;
    // The monitor list: a view (0 active ... 4 search), Clear or Clear all,
    // and its three switches.
    std::function<void(int view)> monitorView;
    std::function<void(bool all)> clear;
    Action toggleGrouping, toggleFilterBySelection, toggleSortByPosition;
    // Tools and Help.
    Action regExTest, monitorProcesses, monitorDialogs, activateFiles, uploadFiles, upgrade;
    Action install, openHelp, about, website;
  };

  explicit FrameCommands(Handlers handlers);

  // `flow`: the flow the command acts on (null: none loaded).
  void run(int id, FlowGroup* flow);

 private:
  Handlers handlers_;
};

}  // namespace gui
