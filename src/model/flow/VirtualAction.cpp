/*
 * Keeps the link's source folder as the node's parent, so source() is a plain downcast that holds
 * only while parent is a FolderNode. duplicate() hands back this very link.
 */
#include "model/flow/VirtualAction.h"

#include "model/flow/FolderNode.h"

virtualAction::virtualAction(FolderNode& source, FolderNode* destination, FlowGroup* flow)
    : FlowNode(nodeTypeVirtualAction), destination(destination), flow(flow) {
  parent = &source;
}

NodeCopy virtualAction::duplicate(FlowModel&, const DuplicateOptions&) const {
  return {nullptr, const_cast<virtualAction*>(this)};
}

QString virtualAction::getInfoText() const {
  return needfile ? name + QStringLiteral(" requires output file") : name;
}

FolderNode* virtualAction::source() const { return static_cast<FolderNode*>(parent); }
