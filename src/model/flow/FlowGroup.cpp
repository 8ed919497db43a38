/*
 * Implements the flow node, which also serves as the root of the tree under another type code. Its
 * alert state has two sources: updateAlertFlag stores a flag from the errors of the model's
 * folders, and hasAlert reads that flag before searching the nodes below.
 */
#include "model/flow/FlowGroup.h"

#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "platform/Format.h"

FlowGroup::FlowGroup() : FlowNode(nodeTypeFlow) { name = QStringLiteral("New Flow"); }

std::unique_ptr<FlowGroup> FlowGroup::makeRoot(FlowModel& model) {
  auto root = std::make_unique<FlowGroup>();
  root->rootModel_ = &model;
  // Replaces the flow type that the constructor set.
  root->type = nodeTypeRoot;
  root->name = QStringLiteral("Vandrel");
  return root;
}

// Copies the flow's own name and position; children, description and link are not carried over
// here.
NodeCopy FlowGroup::duplicate(FlowModel&, const DuplicateOptions&) const {
  auto copy = std::make_unique<FlowGroup>();
  copy->name = name;
  copy->flowx = flowx;
  copy->flowy = flowy;
  // Taken before the move, which leaves `copy` empty.
  FlowNode* node = copy.get();
  return {std::move(copy), node};
}

namespace {

bool nodeReportsAlert(const FlowNode& node) {
  if (node.errorMark) return true;
  if (node.type == nodeTypeFolder && static_cast<const FolderNode&>(node).errorType != 0) return true;
  for (const FlowNode* child : node.children()) {
    if (nodeReportsAlert(*child)) return true;
  }
  return false;
}

}  // namespace

// A set flag answers at once, so it holds until updateAlertFlag runs again.
bool FlowGroup::hasAlert() const {
  if (alert) return true;
  for (const FlowNode* child : children()) {
    if (nodeReportsAlert(*child)) return true;
  }
  return false;
}

bool FlowGroup::updateAlertFlag() {
  bool inError = false;
  if (FlowModel* model = flowModel()) {
    // Held for the whole scan of the folder list.
    std::lock_guard lock(model->foldersLock);
    for (const auto& folder : model->folders()) {
      if (folder->errorType != 0 && folder->getFlow() == this) {
        inError = true;
        break;
      }
    }
  }
  // Without a model the flag is cleared.
  alert = inError;
  return inError;
}

QString FlowGroup::getInfoText() const {
  QString info;
  if (!itemdescription.isEmpty()) info += itemdescription + QLatin1Char('\n');
  if (!link.isEmpty()) {
    info += linkname.isEmpty()
                ? platform::formatText("Flow has associated Web link (right click on tab to goto link) : %s", link)
                : platform::formatText("Flow has associated Web link (right click on tab to goto link) to %s", linkname);
  }
  return info;
}
