// Where a command of the main menu, a shortcut or a flow menu goes, without
// widgets: the command table's row of the id, with what its handler is
// handed; a row that needs a flow goes only with one; the Window menu's ids
// go to its row with the flow's index. An id with no row goes nowhere.
#pragma once

#include "gui/presenters/MainCommands.h"

#include <optional>

class FlowGroup;

namespace gui {

struct MainCommandRoute {
  const MainCommandRow* row = nullptr;
  MainCommandCall call;
};

// `flow`: the flow the command acts on (null: none loaded).
std::optional<MainCommandRoute> routeMainCommand(int id, FlowGroup* flow);

}  // namespace gui
