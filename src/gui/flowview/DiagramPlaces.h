// Where the operator left the boxes and arrows of the flow diagram, read
// back into the flow model so the settings file keeps them, and the places
// an automatic layout's undo takes back. Plain functions over the model and
// what the diagram shows now (ShownDiagram); the view fills that from its
// items. GUI thread only (they change the flow tree).
#pragma once

#include <QPoint>

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class ActionNodeBase;
class FlowModel;
class FlowNode;

namespace actions {
class ActionNode;
}

namespace gui {

// How places go back (the modes of the view's Clear and Refresh).
namespace placesmode {
constexpr int ordinary = 0;
constexpr int tab = 1;          // another flow's tab: as ordinary
constexpr int keepAll = 2;      // the model keeps its places and shapes (only the expansion is read)
constexpr int dropPoints = 3;   // the boxes' places are read, every arrow straightened
constexpr int afterLayout = 4;  // as ordinary, and the layout's undo stays
}  // namespace placesmode

// An arrow's two inner points; all zero for a straight arrow.
using ArrowShape = std::array<int, 4>;

struct ShownBox {
  QPoint corner;
  bool expandable = false;
  bool expanded = false;
};

// What the diagram shows now, as the read-back sees it.
struct ShownDiagram {
  // The elements with a box, in the order their boxes were made.
  std::vector<FlowNode*> boxed;
  // Each Quorvane box's element and the action it stands for.
  std::vector<std::pair<FlowNode*, ActionNodeBase*>> quorvaneBoxes;
  // The element's box; none when it has none.
  std::function<std::optional<ShownBox>(const FlowNode&)> box;
  // The shape of the arrow of an action or virtual action; none when no arrow shows it.
  std::function<std::optional<ArrowShape>(const FlowNode&)> arrow;
  // The shape of the arrow of entry `index` of a distribution's folder list.
  std::function<std::optional<ArrowShape>(const FlowNode& action, int index)> entryArrow;
};

// The boxes' places (each folder's for the current flow), the templates'
// expansion and the arrows' shapes of the current flow into the model.
void readBackPlaces(FlowModel& model, const ShownDiagram& shown, int mode);
// The arrows' shapes of `node` and the elements under it, not past the
// folders of other flows.
void readBackShapes(FlowModel& model, FlowNode& node, const ShownDiagram& shown, int mode);
// The shape stored with entry `index` of a distribution's folder list (its
// default entry last); zeros when none.
ArrowShape storedEntryShape(const actions::ActionNode& action, int index);

// The places an automatic layout changes, in the tree's order under `node`
// (the current flow): every shown box's corner, each shown action's two
// inner points and, for the kinds up to the Quorvane ones, its own place.
std::vector<QPoint> layoutPlaces(const FlowModel& model, FlowNode& node, const ShownDiagram& shown);
// Puts them back in the same order (the undo); what is missing stays.
void restoreLayoutPlaces(const FlowModel& model, FlowNode& node, const ShownDiagram& shown, std::vector<QPoint>& from);

}  // namespace gui
