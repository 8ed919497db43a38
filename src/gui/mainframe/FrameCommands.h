// Where a command of the main menu, a shortcut or a flow menu goes, without
// widgets: the command table's row of the id names the handler and what it
// is handed; a row that needs a flow runs only with one; the Window menu's
// ids go to selectFlow with the flow's index. The window binds each handler
// to the presenter that decides it, or to the window for what only opens a
// window or acts on a widget. An id with no row does nothing. GUI thread only.
#pragma once

#include "gui/mainframe/MainCommands.h"

class FlowGroup;

namespace gui {

class FrameCommands {
 public:
  using Handlers = MainCommandHandlers;

  // Throws CWException naming the first row whose handler is not bound.
  explicit FrameCommands(Handlers handlers);

  // `flow`: the flow the command acts on (null: none loaded).
  void run(int id, FlowGroup* flow);

 private:
  Handlers handlers_;
};

}  // namespace gui
