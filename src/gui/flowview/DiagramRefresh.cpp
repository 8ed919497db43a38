/*
 * Derives the state of a diagram rebuild from the model, the settings and the edit rights, and
 * finds the flow behind a tab. Tabs and flowOfTab both use the order of the model's flows, so an
 * index from one fits the other while that list is unchanged.
 */
#include "gui/flowview/DiagramRefresh.h"

#include "gui/flowview/DiagramAnimation.h"
#include "model/flow/FlowModel.h"
#include "model/settings/RootSettings.h"

namespace gui {

namespace diagramrefresh {
// Without a distance set, a box after a placed one takes the next slot.
constexpr int defaultStep = 80;
}  // namespace diagramrefresh

DiagramRefresh decideRefresh(FlowModel& model, const RootSettings& settings, bool canEdit, bool guiLocked,
                             bool processingRuns) {
  DiagramRefresh refresh;
  const std::vector<FlowGroup*> flows = model.flows();
  if (!model.currentFlow && !flows.empty()) model.currentFlow = flows.front();
  refresh.flow = model.currentFlow;
  for (std::size_t i = 0; i < flows.size(); ++i) {
    refresh.tabs.push_back({flows[i]->name, flows[i]->getInfoText(), tabState(*flows[i], processingRuns)});
    if (flows[i] == model.currentFlow) refresh.current = int(i);
  }
  refresh.horizontalStep = settings.flowdistance1 > 0 ? settings.flowdistance1 : diagramrefresh::defaultStep;
  // canEdit alone counts here: a locked GUI still shows the templates, though the diagram takes no
  // edits.
  refresh.templatesShown = settings.flowshowtemplates || canEdit;
  refresh.editable = canEdit && !guiLocked;
  refresh.animated = settings.flowanimation;
  return refresh;
}

// Only looks the flow up; making it current is left to the caller.
FlowGroup* flowOfTab(const FlowModel& model, int index, bool guiLocked) {
  const std::vector<FlowGroup*> flows = model.flows();
  if (guiLocked || index < 0 || std::size_t(index) >= flows.size()) return nullptr;
  return flows[std::size_t(index)];
}

}  // namespace gui
