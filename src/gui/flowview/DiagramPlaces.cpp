/*
 * Copies places and arrow shapes between the shown diagram and the flow model. readBackPlaces
 * takes the boxes first and then starts readBackShapes at the current flow, which walks down the
 * tree; the mode decides what is overwritten. layoutPlaces and restoreLayoutPlaces are a pair: one
 * flattens places into a list of points, the other takes them off again. The list holds no names,
 * so both must visit the same elements in the same order.
 */
#include "gui/flowview/DiagramPlaces.h"

#include "actions/ActionNode.h"
#include "actions/distribute/PrefixList.h"
#include "model/flow/FlowModel.h"
#include "model/flow/VirtualAction.h"

namespace gui {

namespace diagramplaces {

// The walk does not go past a folder shown here from another flow.
bool walksInto(const FlowModel& model, const FlowNode& node) {
  if (node.type != nodeTypeFolder) return true;
  const auto& folder = static_cast<const FolderNode&>(node);
  return folder.getFlow() == model.currentFlow || folder.flowLink == model.currentFlow;
}

void readBackEntryShapes(actions::ActionNode& action, const ShownDiagram& shown, int mode) {
  // The expansion of templates is the only thing read in keepAll, so the list stays untouched
  // then.
  if (!action.destinationPrefixes || mode == placesmode::keepAll) return;
  actions::prefixListType& list = *action.destinationPrefixes;
  // Shapes are changed in a copy, and the list gets the whole copy at the end.
  actions::prefixListType::Entries entries = *list.entries();
  bool changed = false;
  auto store = [&](actions::prefixStruct& entry, int index) {
    ArrowShape points = entry.flowPoints;
    if (mode == placesmode::dropPoints) {
      points = {};
    } else {
      const std::optional<ArrowShape> arrow = shown.entryArrow(action, index);
      // An entry that no arrow shows keeps its stored shape.
      if (!arrow) return;
      points = *arrow;
    }
    if (points != entry.flowPoints) {
      entry.flowPoints = points;
      changed = true;
    }
  };
  for (std::size_t i = 0; i < entries.size(); ++i) store(entries[i], int(i));
  // The default entry is addressed by the index after the last one: with three entries it is 3. It
  // is changed in place, not in the copy. storedEntryShape counts the same way.
  if (list.useDefaultPrefix) store(list.defaultEntry, int(entries.size()));
  // The workers' snapshot is replaced only when a shape changed.
  if (changed) list.setEntries(std::move(entries));
}

// Only these kinds keep a place of their own (their Quorvane box's) in an undo.
bool layoutKeepsOwnPlace(const ActionNodeBase& action) { return action.kind() <= actionXmlToQuorvane; }

}  // namespace diagramplaces

void readBackPlaces(FlowModel& model, const ShownDiagram& shown, int mode) {
  for (FlowNode* node : shown.boxed) {
    const std::optional<ShownBox> box = shown.box(*node);
    if (!box) continue;
    if (mode != placesmode::keepAll) {
      node->flowx = box->corner.x();
      node->flowy = box->corner.y();
      // The result is not used, and the call has to come after flowx and flowy are set. When the
      // scene is built again, the folder's flowPoints entry for the current flow replaces those
      // two fields.
      if (node->type == nodeTypeFolder) static_cast<FolderNode*>(node)->getFlowPoint(model.currentFlow);
    }
    // Read in every mode, but only from a box that can expand; otherwise the stored state stays.
    if (auto* t = dynamic_cast<templateType*>(node); t && box->expandable) t->expanded = box->expanded ? 1 : 0;
  }
  if (model.currentFlow) readBackShapes(model, *model.currentFlow, shown, mode);
  if (mode == placesmode::keepAll) return;
  // A Quorvane box's element is made anew with each scene and starts from the action's flowx and
  // flowy, so its place lasts only if the action gets it. This follows the loop over the boxes,
  // which sets the element's place first.
  for (const auto& [box, owner] : shown.quorvaneBoxes) {
    if (!owner) continue;
    owner->flowx = box->flowx;
    owner->flowy = box->flowy;
  }
}

void readBackShapes(FlowModel& model, FlowNode& node, const ShownDiagram& shown, int mode) {
  if (auto* action = dynamic_cast<actions::ActionNode*>(&node)) {
    if (mode == placesmode::dropPoints) {
      action->flowPoints = {};
    } else if (mode != placesmode::keepAll) {
      if (const std::optional<ArrowShape> arrow = shown.arrow(*action)) action->flowPoints = *arrow;
    }
    diagramplaces::readBackEntryShapes(*action, shown, mode);
  }
  if (auto* folder = dynamic_cast<FolderNode*>(&node)) {
    for (const auto& link : folder->virtualActions()) {
      if (mode == placesmode::keepAll) continue;
      const std::optional<ArrowShape> arrow = mode == placesmode::dropPoints ? std::nullopt : shown.arrow(*link);
      // dropPoints goes on with zeros, which straightens the arrow; in the other modes a link
      // without an arrow keeps its points.
      if (mode != placesmode::dropPoints && !arrow) continue;
      const ArrowShape points = arrow.value_or(ArrowShape{});
      link->flowpt1x = points[0];
      link->flowpt1y = points[1];
      link->flowpt2x = points[2];
      link->flowpt2y = points[3];
    }
    // The folder's own virtual actions are handled before this test, so they are read even where
    // the walk stops.
    if (!diagramplaces::walksInto(model, *folder)) return;
  }
  for (FlowNode* child : node.children()) readBackShapes(model, *child, shown, mode);
}

ArrowShape storedEntryShape(const actions::ActionNode& action, int index) {
  if (!action.destinationPrefixes || index < 0) return {};
  const actions::prefixListType& list = *action.destinationPrefixes;
  const auto entries = list.entries();
  if (std::size_t(index) < entries->size()) return (*entries)[std::size_t(index)].flowPoints;
  return std::size_t(index) == entries->size() && list.useDefaultPrefix ? list.defaultEntry.flowPoints : ArrowShape{};
}

namespace diagramplaces {

// Adds points parent first: one for a shown box, two for an action with an arrow, three if the
// action also keeps its own place. The shapes of list entries and virtual actions are not
// collected, so an undo does not bring those back.
void collect(const FlowModel& model, FlowNode& node, const ShownDiagram& shown, std::vector<QPoint>& into) {
  if (auto* action = dynamic_cast<actions::ActionNode*>(&node)) {
    if (shown.arrow(*action)) {
      into.emplace_back(action->flowPoints[0], action->flowPoints[1]);
      into.emplace_back(action->flowPoints[2], action->flowPoints[3]);
      if (layoutKeepsOwnPlace(*action)) into.emplace_back(action->flowx, action->flowy);
    }
  } else if (shown.box(node)) {
    into.emplace_back(node.flowx, node.flowy);
  }
  if (!walksInto(model, node)) return;
  for (FlowNode* child : node.children()) collect(model, *child, shown, into);
}

}  // namespace diagramplaces

std::vector<QPoint> layoutPlaces(const FlowModel& model, FlowNode& node, const ShownDiagram& shown) {
  std::vector<QPoint> places;
  diagramplaces::collect(model, node, shown, places);
  return places;
}

// Takes points off the front of `from`, which the recursive calls share, so the caller's list is
// used up. The same arrows and boxes must be shown as when layoutPlaces ran; one more or one fewer
// would shift every later point to the wrong element.
void restoreLayoutPlaces(const FlowModel& model, FlowNode& node, const ShownDiagram& shown, std::vector<QPoint>& from) {
  auto take = [&from](QPoint& point) {
    if (from.empty()) return false;
    point = from.front();
    from.erase(from.begin());
    return true;
  };
  QPoint point;
  if (auto* action = dynamic_cast<actions::ActionNode*>(&node)) {
    if (shown.arrow(*action)) {
      QPoint second;
      // Both points are needed: if only one is left it is used up and the action keeps its shape.
      if (take(point) && take(second)) action->flowPoints = {point.x(), point.y(), second.x(), second.y()};
      if (diagramplaces::layoutKeepsOwnPlace(*action) && take(point)) {
        action->flowx = point.x();
        action->flowy = point.y();
      }
    }
  } else if (shown.box(node) && take(point)) {
    node.flowx = point.x();
    node.flowy = point.y();
    if (node.type == nodeTypeFolder) static_cast<FolderNode&>(node).getFlowPoint(model.currentFlow);
  }
  if (!diagramplaces::walksInto(model, node)) return;
  for (FlowNode* child : node.children()) restoreLayoutPlaces(model, *child, shown, from);
}

}  // namespace gui
