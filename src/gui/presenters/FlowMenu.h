// The context menu of a flow, on the flow tree and on the diagram's tab
// strip: its commands go to the main window's dispatcher with that flow.
// Off a flow (the tree's root, no tab under the pointer) only "New" is
// offered. GUI thread only.
#pragma once

#include "gui/presenters/MainMenu.h"

class FlowGroup;
class FlowModel;
class FlowNode;

namespace gui {

struct FlowMenuState {
  bool onFlow = false;       // a flow was clicked
  bool flowStopped = false;  // its Stop item reads "Start"
  bool flowHasLink = false;
  bool gotoNeedsLink = false;  // the tab strip drops "Goto link" for a flow without a link
};

std::vector<MainMenuItem> flowContextMenu(const FlowMenuState& state);
// The state of the menu for `flow` (null: off a flow).
FlowMenuState flowMenuState(const FlowGroup* flow, bool fromTabs);

// The flow a right click on the flow tree is on: the clicked element when it
// is one of the model's flows; null on the root, off an item, before loading.
FlowGroup* flowOfTreeElement(const FlowModel* model, const FlowNode* element);
// The flow of the tab at `index` (the tabs follow the flows' order); null
// off a tab and before loading.
FlowGroup* flowOfTab(const FlowModel* model, int index);

}  // namespace gui
