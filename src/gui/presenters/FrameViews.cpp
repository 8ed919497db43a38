/*
 * Keeps which lower view shows in shown_ and changes it only through command(); showElement()
 * reads it to choose where to select.
 */
#include "gui/presenters/FrameViews.h"

#include "app/Logs.h"
#include "gui/presenters/UnconnectedNodes.h"
#include "gui/shared/FrameBackend.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FlowModel.h"

namespace gui {

FrameViews::FrameViews(FrameBackend& backend, View view) : backend_(backend), view_(std::move(view)) {}

bool FrameViews::command(int id) {
  if (id != flowWindow && id != configurationWindow) return false;
  // The id is still reported as handled, so the caller does not look for another owner.
  if (id == shown_) return true;
  if (id == configurationWindow) {
    debugLog("switching to configuration window");
    view_.showTrees();
    shown_ = configurationWindow;
    return true;
  }
  debugLog("switching to flow window");
  FlowModel* model = backend_.flowModel();
  if (model && model->currentFlow) removeUnconnectedNodes(*model->currentFlow);
  view_.showDiagram();
  // Set before drawing, so that diagramShown() already answers true while the diagram draws.
  shown_ = flowWindow;
  view_.drawDiagram();
  return true;
}

void FrameViews::showElement(FlowGroup& flow, const FlowNode& element) {
  if (!diagramShown()) {
    view_.selectInTrees(flow, element);
    return;
  }
  view_.redraw();
  if (!view_.selectBox(element)) view_.selectArrow(element);
}

}  // namespace gui
