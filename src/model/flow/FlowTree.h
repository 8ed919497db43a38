// Adding, removing and copying the nodes of the flow tree.
#pragma once

#include "model/flow/FlowNode.h"

#include <QStringList>

class FlowModel;

// Puts a node into `parent`'s children: an action at its place by the action
// order rule, every other node at the end. `name`, when given, becomes its name.
// The owning form hands the node over; the other refers to a node owned
// elsewhere (a folder placed in a flow).
FlowNode& addFlowNode(FlowNode& parent, std::unique_ptr<FlowNode> node, const QString* name = nullptr);
FlowNode& addFlowNode(FlowNode& parent, FlowNode& node, const QString* name = nullptr);

// Removes `node` from the tree, its children first. A folder is only taken
// out of the flow (the folder list keeps it); other nodes are deleted. With
// `removeLinks` the links that end at a removed folder in the current flow go too.
void removeFlowNode(FlowModel& model, FlowNode& node, FlowGroup* flow, bool removeLinks);
// The Delete Flow command's model half: the flow leaves the root with its
// children. The root always keeps a flow (a new empty one when this was the
// last); when the current flow went, the first flow becomes current.
void deleteFlow(FlowModel& model, FlowGroup& flow);

// Copies `node` and its children under `newParent` (a flow copies only its
// source folders). Returns the copy.
FlowNode& duplicateTree(FlowModel& model, FlowNode& newParent, const FlowNode& node, const QString& name,
                        const DuplicateOptions& options);
// The Duplicate Flow command: "Duplicate of <name>" under the root.
FlowGroup& duplicateFlow(FlowModel& model, const FlowGroup& flow, const DuplicateOptions& options);

// True when `node` is in the flow's child list or below one of its nodes.
bool isInFlow(const FlowGroup& flow, const FlowNode& node);
