/*
 * Gives the nodes of the flow tree their links, their way up to flow and model, and their shared
 * attributes in the settings file. The look-ups climb the parent links; a folder at the top of its
 * chain goes on through its flow link. insertChild and takeChild keep the ordered child list and
 * the list of owned nodes in step, so that a flow can refer to a folder without owning it.
 */
#include "model/flow/FlowNode.h"

#include "app/CWException.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FolderNode.h"

#include "model/xml/XmlText.h"
#include "platform/Format.h"

FlowNode::~FlowNode() = default;

// The copy starts without parent and children, and also without errorTime, errorMark, visitMark
// and animationKind, so the state of the original does not pass to it.
FlowNode::FlowNode(const FlowNode& other)
    : TypedObject(other),
      name(other.name),
      itemdescription(other.itemdescription),
      iconpath(other.iconpath),
      flowx(other.flowx),
      flowy(other.flowy),
      keptAttributes(other.keptAttributes) {}

FlowNode& FlowNode::operator=(const FlowNode& other) {
  if (this == &other) return *this;
  TypedObject::operator=(other);
  name = other.name;
  itemdescription = other.itemdescription;
  iconpath = other.iconpath;
  flowx = other.flowx;
  flowy = other.flowy;
  keptAttributes = other.keptAttributes;
  return *this;
}

FlowGroup* FlowNode::getFlow() const {
  for (const FlowNode* node = this; node; node = node->parent) {
    if (node->type == nodeTypeFlow) return static_cast<FlowGroup*>(const_cast<FlowNode*>(node));
    // Only a folder without a parent is asked for its flow link, which may be null; in a flow, the
    // parent chain decides.
    if (!node->parent && node->type == nodeTypeFolder) return static_cast<const FolderNode*>(node)->flowLink;
  }
  return nullptr;
}

FlowModel* FlowNode::flowModel() const {
  const FlowNode* node = this;
  while (node->parent) node = node->parent;
  if (node->type == nodeTypeRoot) return static_cast<const FlowGroup*>(node)->rootModel();
  if (node->type == nodeTypeFolder) {
    const auto* folder = static_cast<const FolderNode*>(node);
    // A set flow link decides alone: if that flow stands in no tree the answer is null, and
    // listModel is not tried.
    return folder->flowLink ? folder->flowLink->flowModel() : folder->listModel;
  }
  return nullptr;
}

FlowModel& FlowNode::ownModel() const {
  FlowModel* model = flowModel();
  if (!model) throwW("%s is not part of a flow", name);
  return *model;
}

// A node without a flow counts as stopped, so callers need no null check of their own.
bool FlowNode::isFlowStopped() const {
  const FlowGroup* flow = getFlow();
  return !flow || flow->stopped;
}

void FlowNode::writePosition(QString& text, const QString& prefix) const {
  // Both coordinates are written as soon as one is not 0: a node at 0, 32 writes flowx as 0 and
  // flowy as 32. Only 0, 0 is left out, which setReadPosition takes as no position.
  if (flowx != 0 || flowy != 0) {
    text += platform::formatText(" %sflowx=\"%i\" %sflowy=\"%i\"", prefix, flowx, prefix, flowy);
  }
  writeAttribute(text, prefix + QStringLiteral("itemdescription"), itemdescription);
  if (!iconpath.isEmpty()) writeAttribute(text, prefix + QStringLiteral("iconpath"), iconpath);
}

int FlowNode::snapToGrid(int v) {
  const int r = v % gridSize;  // negative for negative v
  if (r == gridSize / 2) return v;
  v = v - r - gridSize / 2;
  while (v < 0) v += gridSize;
  return v;
}

void FlowNode::setReadPosition(int x, int y, int offsetX, int offsetY) {
  // No position stays none (0, 0): the diagram places such a node itself.
  if (x == 0 && y == 0) {
    flowx = flowy = 0;
    return;
  }
  // As saved: a snap here moved boxes placed off the grid (by the automatic
  // layout) away from their arrows' saved points at every start.
  flowx = x + offsetX;
  flowy = y + offsetY;
}

void FlowNode::readPosition(const XmlAttributes& element, const QString& prefix, int offsetX, int offsetY) {
  const auto number = [&](const char* name) {
    return int(leadingDecimal(element.attribute(prefix + QLatin1String(name)).value_or(QString())));
  };
  setReadPosition(number("flowx"), number("flowy"), offsetX, offsetY);
  itemdescription = element.attribute(prefix + QStringLiteral("itemdescription")).value_or(QString());
  iconpath = storedIconPath(element.attribute(prefix + QStringLiteral("iconpath")).value_or(QString()));
}

QString FlowNode::storedIconPath(const QString& path) {
  // The first occurrence of the forward-slash form is tried first, and case counts.
  // "data/usericons/a.png" becomes "a.png"; a path with neither marker comes back whole.
  for (const QString& marker : {QStringLiteral("usericons/"), QStringLiteral("usericons\\")}) {
    const qsizetype at = path.indexOf(marker);
    if (at != -1) return path.mid(at + marker.size());
  }
  return path;
}

// The child's parent becomes the latest holder: a folder inserted into flow A and then flow B has
// B as parent, and FlowModel::templateNodes reaches its templates through B only. A position past
// the end appends, so 9 in a list of 3 becomes 3.
FlowNode* insertChild(FlowNode& parent, FlowNode* child, std::unique_ptr<FlowNode> owned, std::size_t position) {
  position = std::min(position, parent.children_.size());
  parent.children_.insert(parent.children_.begin() + std::ptrdiff_t(position), child);
  if (owned) parent.owned_.push_back(std::move(owned));
  child->parent = &parent;
  return child;
}

// A null result means the holder only referred to the child, or did not have it. The child's
// parent link is left unchanged, so the caller must set it anew where needed. An owned node is
// destroyed if the result is dropped.
std::unique_ptr<FlowNode> takeChild(FlowNode& holder, FlowNode* child) {
  std::erase(holder.children_, child);
  for (auto it = holder.owned_.begin(); it != holder.owned_.end(); ++it) {
    if (it->get() == child) {
      std::unique_ptr<FlowNode> result = std::move(*it);
      holder.owned_.erase(it);
      return result;
    }
  }
  return nullptr;
}
