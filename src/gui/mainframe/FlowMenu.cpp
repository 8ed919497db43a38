/*
 * Builds the items of a flow's context menu from the state the caller passes in, without touching
 * the model.
 */
#include "gui/mainframe/FlowMenu.h"

namespace gui {

std::vector<MainMenuItem> flowContextMenu(const FlowMenuState& state) {
  std::vector<MainMenuItem> items{{mainNewFlow, QStringLiteral("New"), {}}};
  if (!state.onFlow) return items;
  items.push_back({mainDeleteFlow, QStringLiteral("Delete"), {}});
  items.push_back({mainStopFlow, state.flowStopped ? QStringLiteral("Start") : QStringLiteral("Stop"), {}});
  items.push_back({mainExportFlow, QStringLiteral("Export"), {}});
  items.push_back({mainSetDescription, QStringLiteral("Set description"), {}});
  items.push_back({mainDuplicateFlow, QStringLiteral("Duplicate"), {}});
  // Left out only when gotoNeedsLink is set and the flow has no link; a caller that leaves
  // gotoNeedsLink false gets it for every flow.
  if (state.flowHasLink || !state.gotoNeedsLink) items.push_back({mainGotoLink, QStringLiteral("Goto link"), {}});
  items.push_back({mainInsertBackground, QStringLiteral("Insert background picture"), {}});
  return items;
}

}  // namespace gui
