// The flow view's automatic layout and its undo. A folder is laid out
// together with its templates (they keep their place beside it), so the
// arrangement never puts a box on another.
#include "gui/flowview/CFlowView.h"

#include "actions/ActionNode.h"
#include "controls/DiagramItems.h"
#include "controls/DiagramLayout.h"
#include "gui/mainframe/FrameBackend.h"
#include "model/flow/FlowModel.h"
#include "model/settings/RootSettings.h"

namespace gui {

namespace flowlayout {

constexpr int templateStep = 30;  // a template moved off another goes this far down

struct Unit {
  controls::DiagramBox* box = nullptr;               // the folder's (or a lone box)
  std::vector<controls::DiagramBox*> templates;       // beside it
  std::vector<QPoint> templateOffsets;                // from the unit box's corner
  QRectF extent;                                      // everything, document coordinates
};

bool kindHasQuorvaneBox(const ActionNodeBase& action) { return action.kind() <= actionXmlToQuorvane; }

}  // namespace flowlayout

void CFlowView::collectPositions(FlowNode& node, std::vector<QPoint>& into) {
  if (auto* action = dynamic_cast<actions::ActionNode*>(&node)) {
    if (arrowOf(action)) {
      into.emplace_back(action->flowPoints[0], action->flowPoints[1]);
      into.emplace_back(action->flowPoints[2], action->flowPoints[3]);
      if (flowlayout::kindHasQuorvaneBox(*action)) into.emplace_back(action->flowx, action->flowy);
    }
  } else if (boxOf(&node)) {
    into.emplace_back(node.flowx, node.flowy);
  }
  if (node.type == nodeTypeFolder) {
    auto& folder = static_cast<FolderNode&>(node);
    if (folder.getFlow() != model()->currentFlow && folder.flowLink != model()->currentFlow) return;
  }
  for (FlowNode* child : node.children()) collectPositions(*child, into);
}

void CFlowView::restorePositions(FlowNode& node, std::vector<QPoint>& from) {
  auto take = [&from](QPoint& point) {
    if (from.empty()) return false;
    point = from.front();
    from.erase(from.begin());
    return true;
  };
  QPoint point;
  if (auto* action = dynamic_cast<actions::ActionNode*>(&node)) {
    if (arrowOf(action)) {
      QPoint second;
      if (take(point) && take(second)) action->flowPoints = {point.x(), point.y(), second.x(), second.y()};
      if (flowlayout::kindHasQuorvaneBox(*action) && take(point)) {
        action->flowx = point.x();
        action->flowy = point.y();
      }
    }
  } else if (boxOf(&node) && take(point)) {
    node.flowx = point.x();
    node.flowy = point.y();
    if (node.type == nodeTypeFolder) static_cast<FolderNode&>(node).getFlowPoint(model()->currentFlow);
  }
  if (node.type == nodeTypeFolder) {
    auto& folder = static_cast<FolderNode&>(node);
    if (folder.getFlow() != model()->currentFlow && folder.flowLink != model()->currentFlow) return;
  }
  for (FlowNode* child : node.children()) restorePositions(*child, from);
}

void CFlowView::autoLayout(controls::DiagramBox* root) {
  FlowModel* m = model();
  RootSettings* s = settings();
  if (!m || !s || !m->currentFlow) return;
  // The places now, as the model will hold them: the undo takes them back.
  storePositions();
  layoutUndo_.clear();
  collectPositions(*m->currentFlow, layoutUndo_);
  if (!root) {
    const std::vector<controls::DiagramBox*> selected = diagram_->selectedBoxes();
    if (selected.size() == 1) root = selected.front();
  }
  // Units: every shown box but templates, each template with its folder.
  std::vector<flowlayout::Unit> units;
  std::unordered_map<const controls::DiagramBox*, int> unitOf;
  for (controls::DiagramBox* box : diagram_->boxes()) {
    if (!box->isVisible() || (nodeOf(*box) && nodeOf(*box)->type == nodeTypeTemplate)) continue;
    unitOf[box] = int(units.size());
    units.push_back({box, {}, {}, box->bounds()});
  }
  for (controls::DiagramBox* box : diagram_->boxes()) {
    FlowNode* node = nodeOf(*box);
    if (!box->isVisible() || !node || node->type != nodeTypeTemplate) continue;
    controls::DiagramBox* folderBox = boxOf(node->parent);
    const auto it = folderBox ? unitOf.find(folderBox) : unitOf.end();
    if (it == unitOf.end()) {
      unitOf[box] = int(units.size());
      units.push_back({box, {}, {}, box->bounds()});
      continue;
    }
    flowlayout::Unit& unit = units[std::size_t(it->second)];
    const QPoint corner = unit.box->bounds().topLeft().toPoint();
    QPoint at = keepTemplateBesideFolder(box->bounds().topLeft().toPoint(), corner);
    // Templates that the rule puts on one place go one below the other.
    auto collides = [&](const QPoint& p) {
      const QRectF mine(p, box->bounds().size());
      if (mine.intersects(unit.box->bounds())) return true;
      for (std::size_t i = 0; i < unit.templates.size(); ++i) {
        if (mine.intersects(QRectF(corner + unit.templateOffsets[i], unit.templates[i]->bounds().size()))) return true;
      }
      return false;
    };
    while (collides(at)) at.ry() += flowlayout::templateStep;
    unit.templates.push_back(box);
    unit.templateOffsets.push_back(at - corner);
    unit.extent = unit.extent.united(QRectF(at, box->bounds().size()));
    unitOf[box] = it->second;
  }
  controls::DiagramLayoutInput input;
  for (const flowlayout::Unit& unit : units) input.boxes.push_back(unit.extent);
  for (const controls::DiagramArrow* arrow : diagram_->arrows()) {
    if (!arrow->isVisible()) continue;
    const auto from = unitOf.find(&arrow->origin());
    const auto to = unitOf.find(&arrow->destination());
    if (from != unitOf.end() && to != unitOf.end() && from->second != to->second) input.links.emplace_back(from->second, to->second);
  }
  if (root && unitOf.count(root)) input.root = unitOf[root];
  const auto corners = controls::arrangeDiagram(int(s->flowalgorithm), input,
                                                {s->flowdistance1, s->flowdistance2, s->flowiterations});
  if (!corners) return;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const flowlayout::Unit& unit = units[i];
    const QPointF shift = (*corners)[i] - unit.extent.topLeft();
    const QPointF corner = unit.box->bounds().topLeft() + shift;
    unit.box->moveTo(corner);
    for (std::size_t t = 0; t < unit.templates.size(); ++t) unit.templates[t]->moveTo(corner + unit.templateOffsets[t]);
  }
  for (controls::DiagramArrow* arrow : diagram_->arrows()) arrow->straighten();
  Refresh(clearAfterLayout);
}

bool CFlowView::undoAutoLayout() {
  FlowModel* m = model();
  if (!m || !m->currentFlow || layoutUndo_.empty()) return false;
  std::vector<QPoint> saved = std::move(layoutUndo_);
  layoutUndo_.clear();
  restorePositions(*m->currentFlow, saved);
  Refresh(clearKeepAll);
  return true;
}

}  // namespace gui
