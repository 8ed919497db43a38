/*
 * Collects what the menu's rules look at into one snapshot and passes allowed commands on to the
 * window. state() joins values from the views, the engine, the settings and the loaded flows;
 * shortcutRuns() judges an item by such a snapshot, while command() itself applies only the lock
 * rule. The automatic switch's flag is the one piece of state kept here, and the window's timer is
 * told of each change.
 */
#include "gui/presenters/FrameMenu.h"

#include "app/CWException.h"
#include "gui/presenters/FlowMenu.h"
#include "gui/shared/FrameBackend.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FlowModel.h"
#include "model/settings/MonitoredProcesses.h"
#include "model/settings/RootSettings.h"
#include "model/settings/SettingsFile.h"

#include <algorithm>

namespace gui {

namespace {

// Gives the position in the model's own flow order, so the third flow gives 2; a flow that is not
// in the list gives -1.
int flowIndex(const FlowModel& model, const FlowGroup* flow) {
  const std::vector<FlowGroup*> flows = model.flows();
  const auto found = std::find(flows.begin(), flows.end(), flow);
  return found == flows.end() ? -1 : int(found - flows.begin());
}

}  // namespace

FrameMenu::FrameMenu(FrameBackend& backend, View view) : backend_(backend), view_(std::move(view)) {}

MainMenuState FrameMenu::state() const {
  const Shown shown = view_.shown();
  const FlowModel* model = backend_.flowModel();
  const FlowGroup* flow = model ? model->currentFlow : nullptr;
  // The values fill MainMenuState by position, so their order must follow its declaration. The
  // flow is tested before its link is read because there may be no model or no current flow.
  MainMenuState state{backend_.schedulerRunning(), shown.connected,      shown.flowWindow,
                      shown.monitorView,           shown.grouping,       shown.filterBySelection,
                      shown.sortByPosition,        backend_.guiLocked(), flow && !flow->link.isEmpty(),
                      shown.layoutUndoable};
  // Before the settings are there, these members keep the defaults of MainMenuState; the same goes
  // for the two blocks below.
  if (const RootSettings* settings = backend_.rootSettings()) {
    state.showActionNames = settings->showactionnames;
    state.useAnimation = settings->flowanimation;
    state.showTemplatesWhenStarted = settings->flowshowtemplates;
    state.showItemDescriptions = settings->showitemdescription;
    state.simpleMode = settings->simplemode;
    state.processWatchdogEnabled = monitoredProcessesStruct::of(settings->kept).enabled;
  }
  if (SettingsFile* file = backend_.settingsFile()) state.dialogMonitorEnabled = file->monitorDialogs().enable;
  if (model) {
    state.flowCount = int(model->flows().size());
    state.currentFlowIndex = flowIndex(*model, flow);
    state.currentFlowStopped = flow && flow->stopped;
    state.autoSwitch = autoSwitch_;
  }
  return state;
}

void FrameMenu::command(int id, FlowGroup* flow) {
  if (!runs(id)) return;
  try {
    // The flow can still be null here, and an exception other than CWException passes through to
    // the caller.
    view_.run(id, commandFlow(flow));
  } catch (const CWException& error) {
    view_.failed(error.message());
  }
}

bool FrameMenu::shortcutRuns(const MainMenuItem& item) const { return mainMenuItemState(item, state()).enabled; }

bool FrameMenu::runs(int id) const { return mainCommandAllowed(id, backend_.guiLocked()); }

std::vector<MainMenuItem> FrameMenu::flowMenu(const FlowGroup* flow, bool fromTabs) const {
  if (fromTabs && backend_.guiLocked()) return {};
  return flowContextMenu(flowMenuState(flow, fromTabs));
}

FlowGroup* FrameMenu::commandFlow(FlowGroup* given) const {
  if (given) return given;
  FlowModel* model = backend_.flowModel();
  return model ? model->currentFlow : nullptr;
}

void FrameMenu::toggleAutoSwitch() {
  autoSwitch_ = !autoSwitch_;
  view_.autoSwitchTimer(autoSwitch_);
}

}  // namespace gui
