// The flow view's automatic layout and its undo: the boxes handed to the
// layout's plan (DiagramLayoutPlan), arranged by Graphviz on a worker and
// moved on the window's thread; the places before it kept for the undo
// (DiagramPlaces).
#include "gui/flowview/CFlowView.h"

#include "controls/DiagramItems.h"
#include "controls/DiagramLayout.h"
#include "gui/flowview/DiagramLayoutPlan.h"
#include "gui/shared/FrameBackend.h"
#include "model/flow/FlowModel.h"
#include "model/settings/RootSettings.h"

namespace gui {

void CFlowView::autoLayout(controls::DiagramBox* root) {
  FlowModel* m = model();
  RootSettings* s = settings();
  if (!m || !s || !m->currentFlow || layingOut()) return;
  // The places now, as the model will hold them: the undo takes them back.
  storePositions();
  PendingLayout pending;
  pending.flow = m->currentFlow;
  pending.undo = layoutPlaces(*m, *m->currentFlow, shownDiagram());
  if (!root) {
    const std::vector<controls::DiagramBox*> selected = diagram_->selectedBoxes();
    if (selected.size() == 1) root = selected.front();
  }
  // The boxes and arrows as the layout's plan sees them (DiagramLayoutPlan).
  pending.boxes = diagram_->boxes();
  std::unordered_map<const controls::DiagramBox*, int> indexOf;
  for (int i = 0; i < int(pending.boxes.size()); ++i) indexOf[pending.boxes[std::size_t(i)]] = i;
  auto index = [&indexOf](const controls::DiagramBox* box) {
    const auto it = box ? indexOf.find(box) : indexOf.end();
    return it == indexOf.end() ? -1 : it->second;
  };
  for (const controls::DiagramBox* box : pending.boxes) {
    const FlowNode* node = nodeOf(*box);
    const bool isTemplate = node && node->type == nodeTypeTemplate;
    pending.planned.push_back(
        {box->bounds(), box->isVisible(), isTemplate, isTemplate ? index(boxOf(node->parent)) : -1});
  }
  std::vector<LayoutArrow> arrows;
  for (const controls::DiagramArrow* arrow : diagram_->arrows()) {
    arrows.push_back({index(&arrow->origin()), index(&arrow->destination()), arrow->isVisible()});
  }
  pending.plan = layoutUnits(pending.planned, arrows, index(root));
  // Graphviz on the worker, from a copy: the window answers while it arranges.
  const int kind = int(s->flowalgorithm);
  const controls::DiagramLayoutSettings layoutSettings{s->flowdistance1, s->flowdistance2, s->flowiterations};
  const controls::DiagramLayoutInput input = pending.plan.input;
  pendingLayout_ = std::move(pending);
  if (!layoutWorker_) {
    using Corners = std::optional<std::vector<QPointF>>;
    layoutWorker_ = std::make_unique<dialogs::DialogWorker<Corners>>(
        dialogs::DialogWorker<Corners>::Receivers{{}, [this](Corners corners) { applyLayout(std::move(corners)); }});
  }
  layoutWorker_->start([kind, input, layoutSettings](const dialogs::DialogWork&) {
    return controls::arrangeDiagram(kind, input, layoutSettings);
  });
}

void CFlowView::applyLayout(std::optional<std::vector<QPointF>> corners) {
  if (!pendingLayout_) return;
  PendingLayout pending = std::move(*pendingLayout_);
  pendingLayout_.reset();
  // Another flow shown, or boxes made or gone meanwhile: the layout is not
  // for this diagram any more.
  FlowModel* m = model();
  if (!m || m->currentFlow != pending.flow || diagram_->boxes() != pending.boxes) return;
  layoutUndo_ = std::move(pending.undo);
  if (!corners) return;
  const std::vector<std::optional<QPointF>> moved = laidOutCorners(pending.plan, pending.planned, *corners);
  for (const LayoutUnits::Unit& unit : pending.plan.units) {
    pending.boxes[std::size_t(unit.box)]->moveTo(*moved[std::size_t(unit.box)]);
    for (const int t : unit.templates) pending.boxes[std::size_t(t)]->moveTo(*moved[std::size_t(t)]);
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
