/*
 * Walks a flow and its nested flows depth first and detaches folders that are no source folder and
 * hold no virtual actions.
 */
#include "gui/presenters/UnconnectedNodes.h"

#include "model/flow/FlowGroup.h"
#include "model/flow/FlowTree.h"
#include "model/flow/FolderNode.h"
#include "model/flow/VirtualAction.h"

namespace gui {

void removeUnconnectedNodes(FlowNode& container) {
  // A copy of the list, since takeChild() takes nodes out of the container during the loop.
  const std::vector<FlowNode*> children = container.children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    FlowNode* child = *it;
    if (child->type == nodeTypeFlow) {
      removeUnconnectedNodes(*child);
    } else if (auto* folder = dynamic_cast<FolderNode*>(child)) {
      if (folder->isSourceFolder() || !folder->virtualActions().empty()) continue;
      // Cleared only when it points here; a link to another flow stays.
      if (folder->flowLink == &container) folder->flowLink = nullptr;
      takeChild(container, folder);
      if (folder->parent == &container) folder->parent = nullptr;
    }
  }
}

}  // namespace gui

