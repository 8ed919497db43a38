/*
 * Brings a found folder into view, in the trees or in the diagram, switching the current flow only
 * for the diagram.
 */
#include "gui/presenters/FoundFolder.h"

#include "gui/shared/FrameBackend.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"

namespace gui {

FoundFolder::FoundFolder(FrameBackend& backend, View view) : backend_(backend), view_(std::move(view)) {}

void FoundFolder::show(FolderNode& folder) {
  FlowModel* model = backend_.flowModel();
  FlowGroup* flow = folder.getFlow();
  if (!model || !flow) return;
  // A locked GUI still shows folders of the current flow.
  if (backend_.guiLocked() && flow != model->currentFlow) return;
  if (!view_.diagramShown()) {
    view_.selectInTrees(*flow, folder);
    return;
  }
  if (flow != model->currentFlow) {
    // Clearing must precede the switch, and drawing must follow it so that selectBox finds the new
    // flow's boxes.
    view_.clearDiagram();
    model->currentFlow = flow;
    view_.drawDiagram();
  }
  view_.selectBox(folder);
}

}  // namespace gui
