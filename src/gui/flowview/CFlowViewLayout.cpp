// The flow view's automatic layout and its undo: the boxes handed to the
// layout's plan (DiagramLayoutPlan), arranged and moved; the places before
// it kept for the undo (DiagramPlaces).
#include "gui/flowview/CFlowView.h"

#include "controls/DiagramItems.h"
#include "controls/DiagramLayout.h"
#include "gui/flowview/DiagramLayoutPlan.h"
#include "gui/mainframe/FrameBackend.h"
#include "model/flow/FlowModel.h"
#include "model/settings/RootSettings.h"

namespace gui {

void CFlowView::autoLayout(controls::DiagramBox* root) {
  FlowModel* m = model();
  RootSettings* s = settings();
  if (!m || !s || !m->currentFlow) return;
  // The places now, as the model will hold them: the undo takes them back.
  storePositions();
  layoutUndo_ = layoutPlaces(*m, *m->currentFlow, shownDiagram());
  if (!root) {
    const std::vector<controls::DiagramBox*> selected = diagram_->selectedBoxes();
    if (selected.size() == 1) root = selected.front();
  }
  // The boxes and arrows as the layout's plan sees them (DiagramLayoutPlan).
  const std::vector<controls::DiagramBox*> diagramBoxes = diagram_->boxes();
  std::unordered_map<const controls::DiagramBox*, int> indexOf;
  for (int i = 0; i < int(diagramBoxes.size()); ++i) indexOf[diagramBoxes[std::size_t(i)]] = i;
  auto index = [&indexOf](const controls::DiagramBox* box) {
    const auto it = box ? indexOf.find(box) : indexOf.end();
    return it == indexOf.end() ? -1 : it->second;
  };
  std::vector<LayoutBox> boxes;
  for (const controls::DiagramBox* box : diagramBoxes) {
    const FlowNode* node = nodeOf(*box);
    const bool isTemplate = node && node->type == nodeTypeTemplate;
    boxes.push_back({box->bounds(), box->isVisible(), isTemplate, isTemplate ? index(boxOf(node->parent)) : -1});
  }
  std::vector<LayoutArrow> arrows;
  for (const controls::DiagramArrow* arrow : diagram_->arrows()) {
    arrows.push_back({index(&arrow->origin()), index(&arrow->destination()), arrow->isVisible()});
  }
  const LayoutUnits plan = layoutUnits(boxes, arrows, index(root));
  const auto corners = controls::arrangeDiagram(int(s->flowalgorithm), plan.input,
                                                {s->flowdistance1, s->flowdistance2, s->flowiterations});
  if (!corners) return;
  const std::vector<std::optional<QPointF>> moved = laidOutCorners(plan, boxes, *corners);
  for (const LayoutUnits::Unit& unit : plan.units) {
    diagramBoxes[std::size_t(unit.box)]->moveTo(*moved[std::size_t(unit.box)]);
    for (const int t : unit.templates) diagramBoxes[std::size_t(t)]->moveTo(*moved[std::size_t(t)]);
  }
  for (controls::DiagramArrow* arrow : diagram_->arrows()) arrow->straighten();
  Refresh(clearAfterLayout);
}

bool CFlowView::undoAutoLayout() {
  FlowModel* m = model();
  if (!m || !m->currentFlow || layoutUndo_.empty()) return false;
  std::vector<QPoint> saved = std::move(layoutUndo_);
  layoutUndo_.clear();
  restoreLayoutPlaces(*m, *m->currentFlow, shownDiagram(), saved);
  Refresh(clearKeepAll);
  return true;
}

}  // namespace gui
