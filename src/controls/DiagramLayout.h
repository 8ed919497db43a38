// Automatic arrangement of a diagram's boxes: layered (flows run left to
// right in ranks), tree (top down from the root), spring (links as springs,
// started from the current places) and grid. The first three are Graphviz's
// `dot` and `neato`; the grid is our own. Plain geometry in, new corners out:
// no scene, so the arrangements are tested on their own. The result never has
// two boxes overlapping. Any thread: Graphviz's layouts run one at a time
// (controls/GraphvizContext.h).
#pragma once

#include <QPointF>
#include <QRectF>

#include <optional>
#include <utility>
#include <vector>

namespace controls {

enum class DiagramLayoutKind : int { grid = 0, layered = 1, spring = 2, tree = 3 };

struct DiagramLayoutInput {
  std::vector<QRectF> boxes;                 // current bounds, document coordinates
  std::vector<std::pair<int, int>> links;    // origin and destination index
  int root = -1;                             // a box to start from, or none
};

struct DiagramLayoutSettings {
  int distance1 = 0;   // between neighbours of a rank / grid cells
  int distance2 = 0;   // between ranks
  int iterations = 0;  // spring: steps; grid: columns (0: about a square)
};

// The new top-left corner of every box, in input order; nothing for a kind
// outside the four. Boxes start at (32, 32) or further right and down.
std::optional<std::vector<QPointF>> arrangeDiagram(int kind, const DiagramLayoutInput& input,
                                                   const DiagramLayoutSettings& settings);

// True when two of the rectangles overlap (touching edges do not).
bool anyOverlap(const std::vector<QRectF>& boxes);

}  // namespace controls
