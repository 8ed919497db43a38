// The automatic layout of the flow diagram without widgets: what is laid out
// as one unit and where every box goes once the arrangement placed the
// units. A folder is one unit with its templates, which keep their place
// beside it (one below the other where the rule puts two on one place), so
// the arrangement never puts a box on another. The view describes its boxes
// and arrows, runs the arrangement and moves the boxes.
#pragma once

#include "controls/DiagramLayout.h"

#include <QPoint>
#include <QPointF>
#include <QRectF>

#include <optional>
#include <vector>

namespace gui {

struct LayoutBox {
  QRectF bounds;
  bool shown = true;
  bool isTemplate = false;
  // A template's folder: the index of its box; -1 when it has none.
  int folder = -1;
};

struct LayoutArrow {
  int origin = 0;
  int destination = 0;
  bool shown = true;
};

struct LayoutUnits {
  struct Unit {
    int box = 0;                        // the folder's (or a lone box)
    std::vector<int> templates;         // beside it
    std::vector<QPoint> templateOffsets;  // from the unit box's corner
    QRectF extent;                      // everything
  };
  std::vector<Unit> units;
  // The arrangement's input: a box per unit, the arrows between units.
  controls::DiagramLayoutInput input;
};

// A template moved off another goes this far down.
constexpr int templateLayoutStep = 30;

// The units of the shown boxes; `root` (a box index, -1 for none) names the
// unit the arrangement starts from.
LayoutUnits layoutUnits(const std::vector<LayoutBox>& boxes, const std::vector<LayoutArrow>& arrows, int root);
// The new corner of every box once the arrangement gave each unit its
// corner (`corners`, in unit order); none for a box not laid out.
std::vector<std::optional<QPointF>> laidOutCorners(const LayoutUnits& units, const std::vector<LayoutBox>& boxes,
                                                   const std::vector<QPointF>& corners);

}  // namespace gui
