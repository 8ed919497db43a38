// What a rebuild of the flow diagram and a click on a flow's tab decide,
// without widgets: which flow is shown, the tabs above it, whether the
// templates show, whether the diagram takes edits and animates, and the
// step of the automatic places. The view carries the decision out.
// GUI thread only (they read and set the model's current flow).
#pragma once

#include <QString>

#include <vector>

class FlowGroup;
class FlowModel;
struct RootSettings;

namespace gui {

struct FlowTab {
  QString name;
  QString toolTip;
  int state = 0;  // tabState
};

struct DiagramRefresh {
  // The flow shown; null when the model has none.
  FlowGroup* flow = nullptr;
  // One tab per flow, in the model's order; `current` the shown one's (-1 none).
  std::vector<FlowTab> tabs;
  int current = -1;
  // The distance after the last placed box once a stored place was met.
  int horizontalStep = 80;
  bool templatesShown = true;
  bool editable = false;
  bool animated = false;
};

// The model's current flow becomes its first when none is set. `canEdit`:
// the flow may be edited now (stopped, or processing off).
DiagramRefresh decideRefresh(FlowModel& model, const RootSettings& settings, bool canEdit, bool guiLocked,
                             bool processingRuns);
// A click on tab `index` makes its flow the current one, unless the GUI is
// locked; null when the current flow stays.
FlowGroup* flowOfTab(const FlowModel& model, int index, bool guiLocked);

}  // namespace gui
