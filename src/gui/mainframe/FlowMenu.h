// The context menu of a flow, on the flow tree and on the diagram's tab
// strip: its commands go to the main window's dispatcher with that flow.
// Off a flow (the tree's root, no tab under the pointer) only "New" is
// offered. GUI thread only.
#pragma once

#include "gui/mainframe/MainMenu.h"

namespace gui {

struct FlowMenuState {
  bool onFlow = false;       // a flow was clicked
  bool flowStopped = false;  // its Stop item reads "Start"
  bool flowHasLink = false;
  bool gotoNeedsLink = false;  // the tab strip drops "Goto link" for a flow without a link
};

std::vector<MainMenuItem> flowContextMenu(const FlowMenuState& state);

}  // namespace gui
