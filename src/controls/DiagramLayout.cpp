/*
 * Turns box sizes and links into new top-left corners, either through a Graphviz engine or by
 * filling a plain grid. arrangeDiagram picks the arrangement, takes the grid instead when the
 * engine gives no corners or overlapping ones, then shifts the result to a common origin and
 * rounds it. runGraphviz builds a graph for one call with a node per box and reads the centres
 * back, while walkOrder decides the order in which the grid is filled. Corners are indexed like
 * the input boxes throughout.
 */
#include "controls/DiagramLayout.h"

#include "controls/GraphvizContext.h"
#include "platform/Owned.h"

#include <graphviz/gvc.h>

#include <QByteArray>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>

namespace controls {

namespace diagramlayout {

constexpr double origin = 32.0;
constexpr double pointsPerInch = 72.0;
constexpr int defaultGap = 40;


// agsafeset declares the attribute with an empty default when the graph does not know it yet,
// where a plain agset would fail.
void set(void* object, const char* name, const QByteArray& value) {
  agsafeset(object, const_cast<char*>(name), const_cast<char*>(value.constData()), const_cast<char*>(""));
}

// The decimal separator is a point whatever the locale, as Graphviz expects: a gap of 40 becomes
// 40 / 72 = 0.556 inches.
QByteArray number(double value) { return QByteArray::number(value, 'f', 3); }

// Centres out of Graphviz (points, y upwards) into our corners (y downwards).
std::vector<QPointF> runGraphviz(const char* engine, const DiagramLayoutInput& input, const DiagramLayoutSettings& s,
                                 bool leftToRight) {
  // Declared first so that it is destroyed last: the layout is freed, then the graph closed, and
  // only then is the lock released for the next thread.
  const GraphvizLease graphviz;
  Owned<Agraph_t, agclose> graph(agopen(const_cast<char*>("flow"), Agdirected, nullptr));
  const double gap1 = s.distance1 > 0 ? s.distance1 : defaultGap;
  const double gap2 = s.distance2 > 0 ? s.distance2 : defaultGap;
  set(graph.get(), "rankdir", leftToRight ? "LR" : "TB");
  set(graph.get(), "nodesep", number(gap1 / pointsPerInch));
  set(graph.get(), "ranksep", number(gap2 / pointsPerInch));
  set(graph.get(), "overlap", "false");
  set(graph.get(), "sep", "+8");
  if (s.iterations > 0) set(graph.get(), "maxiter", QByteArray::number(s.iterations));
  std::vector<Agnode_t*> nodes;
  nodes.reserve(input.boxes.size());
  for (std::size_t i = 0; i < input.boxes.size(); ++i) {
    const QRectF& box = input.boxes[i];
    Agnode_t* node = agnode(graph.get(), const_cast<char*>(QByteArray("n" + QByteArray::number(qulonglong(i))).constData()), 1);
    set(node, "shape", "box");
    // The box has its size, so no text is measured: a label would have Pango
    // and fontconfig look for a font for nothing.
    set(node, "label", "");
    set(node, "fixedsize", "true");
    set(node, "width", number(box.width() / pointsPerInch));
    set(node, "height", number(box.height() / pointsPerInch));
    // The spring starts from the current places (Graphviz's y points up).
    set(node, "pos", number(box.center().x()) + "," + number(-box.center().y()));
    if (int(i) == input.root) set(node, "root", "true");
    nodes.push_back(node);
  }
  for (const auto& [from, to] : input.links) {
    // An index outside the boxes, such as -1, would read beyond the nodes, and a link from a box
    // to itself has no second box to place; both are left out.
    if (from < 0 || to < 0 || std::size_t(from) >= nodes.size() || std::size_t(to) >= nodes.size() || from == to) continue;
    agedge(graph.get(), nodes[std::size_t(from)], nodes[std::size_t(to)], nullptr, 1);
  }
  std::vector<QPointF> corners;
  const bool failed = gvLayout(graphviz.context(), graph.get(), engine) != 0;
  // What the engine left on the graph is freed also after a failure.
  const auto freeLayout = qScopeGuard([&] { gvFreeLayout(graphviz.context(), graph.get()); });
  // Being empty, the result differs in size from the boxes, which sends arrangeDiagram to the
  // grid.
  if (failed) return corners;
  // The y axis is turned over at the top of the bounding box: with a top of 100, a centre at y 80
  // and a height of 20, the corner lies at 100 - 80 - 10 = 10.
  const double top = GD_bb(graph.get()).UR.y;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const pointf centre = ND_coord(nodes[i]);
    const QRectF& box = input.boxes[i];
    corners.emplace_back(centre.x - box.width() / 2, (top - centre.y) - box.height() / 2);
  }
  return corners;
}

// Boxes in reading order of a breadth-first walk from the root (then the rest).
std::vector<std::size_t> walkOrder(const DiagramLayoutInput& input) {
  const std::size_t count = input.boxes.size();
  std::vector<std::vector<std::size_t>> next(count);
  for (const auto& [from, to] : input.links) {
    if (from >= 0 && to >= 0 && std::size_t(from) < count && std::size_t(to) < count) {
      next[std::size_t(from)].push_back(std::size_t(to));
    }
  }
  std::vector<bool> seen(count, false);
  std::vector<std::size_t> order;
  auto walk = [&](std::size_t start) {
    std::deque<std::size_t> queue{start};
    seen[start] = true;
    while (!queue.empty()) {
      const std::size_t at = queue.front();
      queue.pop_front();
      order.push_back(at);
      for (std::size_t to : next[at]) {
        if (!seen[to]) {
          // Marked when queued, not when visited, so that a box reached by two links is queued
          // once and a cycle comes to an end.
          seen[to] = true;
          queue.push_back(to);
        }
      }
    }
  };
  if (input.root >= 0 && std::size_t(input.root) < count) walk(std::size_t(input.root));
  // Boxes the root does not reach start walks of their own in input order, so every box gets
  // exactly one slot.
  for (std::size_t i = 0; i < count; ++i) {
    if (!seen[i]) walk(i);
  }
  return order;
}

std::vector<QPointF> grid(const DiagramLayoutInput& input, const DiagramLayoutSettings& s) {
  const std::size_t count = input.boxes.size();
  // A cell takes the largest width and the largest height of all boxes, so boxes in neighbouring
  // cells cannot meet.
  double cellWidth = 0, cellHeight = 0;
  for (const QRectF& box : input.boxes) {
    cellWidth = std::max(cellWidth, box.width());
    cellHeight = std::max(cellHeight, box.height());
  }
  const double gap = s.distance1 > 0 ? s.distance1 : defaultGap;
  // The iterations setting is the number of columns here. With 0, five boxes give ceil(sqrt(5)) =
  // 3 columns, and slot 4 falls in column 1 of row 1, both counted from 0.
  const std::size_t columns = s.iterations > 0 ? std::size_t(s.iterations)
                                               : std::max<std::size_t>(1, std::size_t(std::ceil(std::sqrt(double(count)))));
  std::vector<QPointF> corners(count);
  const std::vector<std::size_t> order = walkOrder(input);
  for (std::size_t slot = 0; slot < order.size(); ++slot) {
    corners[order[slot]] = QPointF(double(slot % columns) * (cellWidth + gap), double(slot / columns) * (cellHeight + gap));
  }
  return corners;
}

std::vector<QRectF> placed(const DiagramLayoutInput& input, const std::vector<QPointF>& corners) {
  std::vector<QRectF> boxes;
  for (std::size_t i = 0; i < corners.size(); ++i) boxes.emplace_back(corners[i], input.boxes[i].size());
  return boxes;
}

}  // namespace diagramlayout

bool anyOverlap(const std::vector<QRectF>& boxes) {
  std::vector<std::size_t> order(boxes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // With the boxes sorted by left edge, each is compared only with followers that start before its
  // right edge: after a box from 0 to 100, one starting at 100 ends the inner loop.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return boxes[a].left() < boxes[b].left(); });
  for (std::size_t i = 0; i < order.size(); ++i) {
    const QRectF& a = boxes[order[i]];
    for (std::size_t j = i + 1; j < order.size() && boxes[order[j]].left() < a.right(); ++j) {
      if (a.intersected(boxes[order[j]]).isValid() && !a.intersected(boxes[order[j]]).isEmpty()) return true;
    }
  }
  return false;
}

std::optional<std::vector<QPointF>> arrangeDiagram(int kind, const DiagramLayoutInput& input,
                                                   const DiagramLayoutSettings& settings) {
  std::vector<QPointF> corners;
  switch (DiagramLayoutKind(kind)) {
    case DiagramLayoutKind::grid: corners = diagramlayout::grid(input, settings); break;
    case DiagramLayoutKind::layered: corners = diagramlayout::runGraphviz("dot", input, settings, true); break;
    case DiagramLayoutKind::spring: corners = diagramlayout::runGraphviz("neato", input, settings, true); break;
    case DiagramLayoutKind::tree: corners = diagramlayout::runGraphviz("dot", input, settings, false); break;
    default: return std::nullopt;
  }
  // A layout engine that failed, or left boxes on each other, gives way to the grid.
  if (corners.size() != input.boxes.size() || anyOverlap(diagramlayout::placed(input, corners))) {
    corners = diagramlayout::grid(input, settings);
  }
  double left = 0, top = 0;
  bool first = true;
  for (const QPointF& corner : corners) {
    left = first ? corner.x() : std::min(left, corner.x());
    top = first ? corner.y() : std::min(top, corner.y());
    first = false;
  }
  // The smallest left and top land on 32 and the rest keep their distances up to rounding: lefts
  // of -10 and 50 become 32 and 92.
  for (QPointF& corner : corners) {
    corner = QPointF(std::round(corner.x() - left + diagramlayout::origin), std::round(corner.y() - top + diagramlayout::origin));
  }
  return corners;
}

}  // namespace controls
