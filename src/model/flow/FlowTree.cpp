#include "model/flow/FlowTree.h"

#include "model/flow/ActionNodeBase.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FlowModel.h"
#include "model/flow/TemplateNode.h"
#include "model/flow/VirtualAction.h"

namespace {

// Where a new action goes: behind the last action that stays before it.
std::size_t actionPosition(const FlowNode& parent, const FlowNode& node) {
  const auto* added = dynamic_cast<const ActionNodeBase*>(&node);
  const auto& children = parent.children();
  std::size_t n = children.size();
  if (!added) return n;
  while (n > 0) {
    const auto* existing = dynamic_cast<const ActionNodeBase*>(children[n - 1]);
    if (!existing || actionStaysBefore(*existing, *added)) break;
    --n;
  }
  return n;
}

FlowNode& add(FlowNode& parent, FlowNode& node, std::unique_ptr<FlowNode> owned, const QString* name) {
  if (name) node.name = *name;
  const std::size_t position =
      node.type == nodeTypeAction ? actionPosition(parent, node) : parent.children().size();
  return *insertChild(parent, &node, std::move(owned), position);
}

// The actions of `flow` (below its folders' templates) that deliver to `folder`.
std::vector<FlowNode*> actionsTargeting(const FlowGroup& flow, const FolderNode& folder) {
  std::vector<FlowNode*> found;
  for (FlowNode* flowChild : flow.children()) {
    if (flowChild->type != nodeTypeFolder || flowChild->parent != &flow) continue;
    for (FlowNode* templateNode : flowChild->children()) {
      for (FlowNode* child : templateNode->children()) {
        const auto* action = dynamic_cast<const ActionNodeBase*>(child);
        if (action && action->folderLinks().destination == &folder) found.push_back(child);
      }
    }
  }
  return found;
}

void removeLinksTo(FlowModel& model, FolderNode& folder, bool removeLinks) {
  FlowGroup* current = model.currentFlow;
  if (!current) return;
  for (FlowNode* action : actionsTargeting(*current, folder)) removeFlowNode(model, *action, current, removeLinks);
  for (const auto& source : model.folders()) {
    std::vector<virtualAction*> drop;
    for (const auto& link : source->virtualActions()) {
      if (link->destination == &folder && link->flow == current) drop.push_back(link.get());
    }
    // Taken out of the source's list; nothing else refers to it, so it ends here.
    for (virtualAction* link : drop) source->removeLink(link);
  }
}

}  // namespace

void deleteFlow(FlowModel& model, FlowGroup& flow) {
  removeFlowNode(model, flow, &flow, false);
  if (model.flows().empty()) addFlowNode(model.root(), std::make_unique<FlowGroup>());
  if (!model.currentFlow) model.currentFlow = model.flows().front();
}

FlowNode& addFlowNode(FlowNode& parent, std::unique_ptr<FlowNode> node, const QString* name) {
  FlowNode& added = *node;
  return add(parent, added, std::move(node), name);
}

FlowNode& addFlowNode(FlowNode& parent, FlowNode& node, const QString* name) {
  return add(parent, node, nullptr, name);
}

void removeFlowNode(FlowModel& model, FlowNode& node, FlowGroup* flow, bool removeLinks) {
  if (node.type == nodeTypeFlow) flow = static_cast<FlowGroup*>(&node);
  const bool isFolder = node.type == nodeTypeFolder;
  // A folder leaving a flow that is not its parent keeps its templates: they
  // belong to the flow that shows them.
  const bool onlyFromOtherFlow = isFolder && flow && flow != node.parent;
  if (!onlyFromOtherFlow) {
    // Copy: each removal edits the list.
    const std::vector<FlowNode*> children = node.children();
    for (FlowNode* child : children) removeFlowNode(model, *child, flow, removeLinks);
  }

  FlowNode* holder = isFolder && flow ? static_cast<FlowNode*>(flow) : node.parent;
  std::unique_ptr<FlowNode> owned = holder ? takeChild(*holder, &node) : nullptr;

  if (node.type == nodeTypeFlow) {
    auto* removedFlow = static_cast<FlowGroup*>(&node);
    for (const auto& folder : model.folders()) {
      if (folder->flowLink == removedFlow) folder->flowLink = nullptr;
      std::erase_if(folder->flowPoints, [&](const FlowPoint& p) { return p.flow == removedFlow; });
      folder->deleteVirtualActions(removedFlow);
    }
    if (model.currentFlow == removedFlow) model.currentFlow = nullptr;
  }

  if (!isFolder) return;  // `owned` deletes the node
  auto& folder = static_cast<FolderNode&>(node);
  if (!flow || flow == folder.parent) folder.parent = nullptr;
  // Only the links drawn in the flow the folder leaves; its links in other
  // flows stay (all of them go when no flow is given).
  folder.deleteVirtualActions(flow);
  if (removeLinks) removeLinksTo(model, folder, removeLinks);
}

FlowNode& duplicateTree(FlowModel& model, FlowNode& newParent, const FlowNode& node, const QString& name,
                        const DuplicateOptions& options) {
  NodeCopy copy = node.duplicate(model, options);
  // A folder's name is its path: the copy keeps the path it was given.
  const QString* newName = node.type == nodeTypeFolder ? nullptr : &name;
  FlowNode& added = copy.owned ? addFlowNode(newParent, std::move(copy.owned), newName)
                               : addFlowNode(newParent, *copy.node, newName);
  const std::vector<FlowNode*> children = node.children();
  for (const FlowNode* child : children) {
    if (node.type == nodeTypeFlow && (!child->hasChildren() || child->parent != &node)) continue;
    duplicateTree(model, added, *child, child->name, options);
  }
  return added;
}

FlowGroup& duplicateFlow(FlowModel& model, const FlowGroup& flow, const DuplicateOptions& options) {
  return static_cast<FlowGroup&>(
      duplicateTree(model, model.root(), flow, QStringLiteral("Duplicate of ") + flow.name, options));
}

bool isInFlow(const FlowGroup& flow, const FlowNode& node) {
  std::vector<const FlowNode*> pending(flow.children().begin(), flow.children().end());
  while (!pending.empty()) {
    const FlowNode* current = pending.back();
    pending.pop_back();
    if (current == &node) return true;
    pending.insert(pending.end(), current->children().begin(), current->children().end());
  }
  return false;
}
