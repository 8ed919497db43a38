// The flow view's node menus: shown at the pointer and carried out by the
// node commands (NodeCommands); the diagram's own commands (zoom,
// straighten arrows, a layout from a node) and the walk over the arrows
// that finds what a move to another flow takes along stay here.
#include "gui/flowview/CFlowView.h"

#include "controls/DiagramItems.h"
#include "model/flow/FlowModel.h"
#include "model/flow/VirtualAction.h"

#include <QCursor>
#include <QMenu>

#include <utility>

namespace gui {

namespace flowcommands {

// Builds the menu recursively: an entry with its own popup becomes a submenu that this same
// function fills, so nesting may go to any depth. The command id travels in the action's data,
// where chooseFromMenu reads it back after the menu closes.
void fill(QMenu& menu, const std::vector<MenuEntry>& entries) {
  for (const MenuEntry& entry : entries) {
    if (entry.isSeparator()) {
      menu.addSeparator();
    } else if (!entry.popup.empty() || entry.id == 0) {
      // An entry with id 0 comes here even when its popup is empty, since 0 is also the answer for
      // nothing chosen and could not be told apart as a command.
      QMenu* sub = menu.addMenu(entry.text);
      sub->setEnabled(entry.enabled);
      fill(*sub, entry.popup);
    } else {
      QAction* action = menu.addAction(entry.text);
      action->setData(entry.id);
      action->setEnabled(entry.enabled);
    }
  }
}

// The marks live in the model's nodes and outlast a walk, so they have to be reset before each
// collectSubtree; a mark left over would make the next walk stop at that node.
void clearVisitMarks(FlowModel& model) {
  for (const auto& folder : model.folders()) {
    folder->visitMark = false;
    for (FlowNode* t : folder->children()) {
      t->visitMark = false;
      for (FlowNode* action : t->children()) action->visitMark = false;
    }
  }
}

}  // namespace flowcommands

int CFlowView::chooseFromMenu(const NodeMenu& menu, const QPoint& screenPoint) {
  // The menu runs inside the clicked item's event: a rebuild asked for
  // meanwhile (code 16 from a worker) would delete that item under it, so it
  // waits until the menu is closed.
  menuOpen_ = true;
  // 0 also stands for a menu closed without a choice.
  int command = 0;
  if (reporting_.chooseCommand) {
    command = reporting_.chooseCommand(menu);
  } else {
    QMenu popup;
    flowcommands::fill(popup, menu.entries);
    const QAction* chosen = popup.exec(screenPoint);
    command = chosen ? chosen->data().toInt() : 0;
  }
  // The flag falls before the waiting refresh is posted, as Refresh holds back while it is set;
  // the exchange makes one request lead to one refresh.
  menuOpen_ = false;
  if (std::exchange(refreshAfterMenu_, false)) postRefresh();
  return command;
}

void CFlowView::boxClicked(controls::DiagramBox& box, Qt::MouseButton button, const QPointF& point) {
  lastClick_ = point;
  if (button != Qt::RightButton) return;
  if (doNodeCommand(QCursor::pos(), nodeOf(box))) postRefresh();
}

void CFlowView::boxDoubleClicked(controls::DiagramBox& box) {
  if (commands_.templateDoubleClicked(nodeOf(box))) postRefresh();
}

void CFlowView::arrowClicked(controls::DiagramArrow& arrow, Qt::MouseButton button, const QPointF&) {
  if (button != Qt::RightButton || !arrow.tag || !commands_.arrowMenuAllowed()) return;
  if (doNodeCommand(QCursor::pos(), static_cast<FlowNode*>(arrow.tag))) postRefresh();
}

void CFlowView::backgroundClicked(Qt::MouseButton button, const QPointF& point) {
  lastClick_ = point;
  if (button == Qt::RightButton && doNodeCommand(QCursor::pos(), nullptr)) postRefresh();
}

bool CFlowView::doNodeCommand(const QPoint& screenPoint, FlowNode* node, int submenu, FolderNode* target) {
  return commands_.run(node, submenu, target, [&](const NodeMenu& menu) { return chooseFromMenu(menu, screenPoint); });
}

// Keeps the creation order of the boxes and leaves out the Quorvane boxes, whose node type
// differs.
std::vector<FolderNode*> CFlowView::diagramFolders() const {
  std::vector<FolderNode*> folders;
  for (FlowNode* boxed : boxList_) {
    if (boxed->type == nodeTypeFolder) folders.push_back(static_cast<FolderNode*>(boxed));
  }
  return folders;
}

// An unknown command changes nothing and just returns the current percentage.
int CFlowView::zoom(int command) {
  switch (command) {
    case cmdZoomIn: diagram_->zoomIn(); break;
    case cmdZoomOut: diagram_->zoomOut(); break;
    case cmdZoomFit: diagram_->zoomToFit(); break;
    case cmdZoomStandard: diagram_->setZoomPercent(100); break;
    default: break;
  }
  return diagram_->zoomPercent();
}

// A folder gets the arrows ending at its box straightened, plus those of the virtual actions it
// holds, which are found through arrowOf and so need no box. Another node gets the arrows leaving
// its box.
void CFlowView::arrange(int command, FlowNode& node) {
  if (command == cmdLayoutFromHere) {
    layoutFromNode(node);
    return;
  }
  controls::DiagramBox* box = boxOf(&node);
  if (auto* folder = dynamic_cast<FolderNode*>(&node)) {
    if (box) {
      for (controls::DiagramArrow* arrow : box->incoming()) arrow->straighten();
    }
    for (const auto& link : folder->virtualActions()) {
      if (controls::DiagramArrow* arrow = arrowOf(link.get())) arrow->straighten();
    }
  } else if (box) {
    for (controls::DiagramArrow* arrow : box->outgoing()) arrow->straighten();
  }
}

bool CFlowView::linkedInDiagram(const FolderNode& folder) const {
  const controls::DiagramBox* box = boxOf(&folder);
  return box && !box->incoming().empty();
}

// An empty optional means there is no box to start from or no model, which differs from an empty
// list, where the walk found no folder to take along.
std::optional<std::vector<FolderNode*>> CFlowView::reachedFolders(FlowNode& node) {
  controls::DiagramBox* box = boxOf(&node);
  // An action is drawn as an arrow, so the walk starts at the box of its parent.
  if (!box && node.parent) box = boxOf(node.parent);
  FlowModel* m = model();
  if (!box || !m) return std::nullopt;
  flowcommands::clearVisitMarks(*m);
  std::vector<FlowNode*> reached;
  collectSubtree(reached, *box, true);
  std::vector<FolderNode*> folders;
  // The cast holds because a walk with move set lists only nodes of the folder type.
  for (FlowNode* folder : reached) folders.push_back(static_cast<FolderNode*>(folder));
  return folders;
}

// Follows the arrows in both directions, so the list covers everything connected to the box, not
// just what lies behind it; the visit mark ends the walk on cycles. With move set, only folders
// that have a flow are listed, though other boxes are still walked through: from a template whose
// arrow ends at such a folder, the list is that folder alone.
void CFlowView::collectSubtree(std::vector<FlowNode*>& list, controls::DiagramBox& box, bool move) {
  FlowNode* node = nodeOf(box);
  if (!node) return;
  if (node->type == nodeTypeQuorvaneBox && !move) {
    // The box's node is a copy made for one action, so the action tagged on its first incoming
    // arrow is listed in its place.
    if (!box.incoming().empty() && box.incoming().front()->tag) list.push_back(static_cast<FlowNode*>(box.incoming().front()->tag));
    return;
  }
  if (node->visitMark) return;
  node->visitMark = true;
  if (!move || (node->type == nodeTypeFolder && static_cast<FolderNode*>(node)->getFlow())) list.push_back(node);
  for (controls::DiagramArrow* arrow : box.outgoing()) collectSubtree(list, arrow->destination(), move);
  for (controls::DiagramArrow* arrow : box.incoming()) collectSubtree(list, arrow->origin(), move);
}

void CFlowView::layoutFromNode(FlowNode& node) {
  FlowModel* m = model();
  controls::DiagramBox* box = boxOf(&node);
  if (!box) return;
  flowcommands::clearVisitMarks(*m);
  std::vector<FlowNode*> subtree;
  collectSubtree(subtree, *box, false);
  // Taken while the box exists: Clear empties the diagram, and from then on only the node may be
  // used, not the box.
  const QPoint before = box->bounds().topLeft().toPoint();
  autoLayout(box);
  Clear(clearKeepAll, true);
  // The same shift goes to every listed element, which keeps their distances. With the box at
  // (300, 200) before and the node at (40, 60) in the model now, each moves by (260, 140).
  const QPoint offset = before - QPoint(node.flowx, node.flowy);
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
    FlowNode* element = *it;
    if (element->type == nodeTypeFolder) readBackShapes(*m, *element, shownDiagram(), clearDropPoints);
    element->flowx += offset.x();
    element->flowy += offset.y();
    if (element->type == nodeTypeFolder) static_cast<FolderNode*>(element)->getFlowPoint(m->currentFlow);
  }
  Refresh(clearKeepAll);
}

}  // namespace gui
