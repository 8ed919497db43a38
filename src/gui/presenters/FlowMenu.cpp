/*
 * Builds the right-click menu of a flow from a small state struct and finds the flow that a click
 * in the tree or on a tab refers to.
 */
#include "gui/presenters/FlowMenu.h"

#include "model/flow/FlowGroup.h"
#include "model/flow/FlowModel.h"

namespace gui {

std::vector<MainMenuItem> flowContextMenu(const FlowMenuState& state) {
  std::vector<MainMenuItem> items{{mainNewFlow, QStringLiteral("&New"), {}}};
  if (!state.onFlow) return items;
  items.push_back({mainDeleteFlow, QStringLiteral("&Delete"), {}});
  items.push_back({mainStopFlow, state.flowStopped ? QStringLiteral("&Start") : QStringLiteral("&Stop"), {}});
  items.push_back({mainExportFlow, QStringLiteral("&Export"), {}});
  items.push_back({mainSetDescription, QStringLiteral("Se&t description"), {}});
  items.push_back({mainDuplicateFlow, QStringLiteral("D&uplicate"), {}});
  // From the tree the item stays even for a flow without a link; from the tabs, where
  // gotoNeedsLink is true, it needs one.
  if (state.flowHasLink || !state.gotoNeedsLink) items.push_back({mainGotoLink, QStringLiteral("&Goto link"), {}});
  items.push_back({mainInsertBackground, QStringLiteral("&Insert background picture"), {}});
  return items;
}

FlowMenuState flowMenuState(const FlowGroup* flow, bool fromTabs) {
  // Each flow test checks the pointer first, so null gives a state that yields the "New" item
  // alone.
  return {flow != nullptr, flow && flow->stopped, flow && !flow->link.isEmpty(), fromTabs};
}

FlowGroup* flowOfTreeElement(const FlowModel* model, const FlowNode* element) {
  if (!model || !element) return nullptr;
  for (FlowGroup* flow : model->flows()) {
    // Compares addresses only, so the element is not dereferenced.
    if (flow == element) return flow;
  }
  return nullptr;
}

FlowGroup* flowOfTab(const FlowModel* model, int index) {
  if (!model || index < 0) return nullptr;
  const std::vector<FlowGroup*> flows = model->flows();
  // With three flows, index 2 gives the last one and index 3 gives null.
  return std::size_t(index) < flows.size() ? flows[std::size_t(index)] : nullptr;
}

}  // namespace gui
