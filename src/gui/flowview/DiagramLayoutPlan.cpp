/*
 * Groups the diagram's boxes into units for the arrangement and turns its result back into box
 * corners. layoutUnits builds the units and the input; laidOutCorners needs the same boxes, and
 * the corners in the order of those units. Indices tie everything together: boxes by their place
 * in the caller's list, links and root by unit.
 */
#include "gui/flowview/DiagramLayoutPlan.h"

#include "gui/flowview/FlowDiagramRules.h"

#include <unordered_map>

namespace gui {

LayoutUnits layoutUnits(const std::vector<LayoutBox>& boxes, const std::vector<LayoutArrow>& arrows, int root) {
  LayoutUnits plan;
  std::vector<LayoutUnits::Unit>& units = plan.units;
  std::unordered_map<int, int> unitOf;
  // Folders and other plain boxes get their units first, so a template finds its folder's unit
  // even when it comes earlier in the list.
  for (int i = 0; i < int(boxes.size()); ++i) {
    const LayoutBox& box = boxes[std::size_t(i)];
    if (!box.shown || box.isTemplate) continue;
    unitOf[i] = int(units.size());
    units.push_back({i, {}, {}, box.bounds});
  }
  for (int i = 0; i < int(boxes.size()); ++i) {
    const LayoutBox& box = boxes[std::size_t(i)];
    if (!box.shown || !box.isTemplate) continue;
    const auto it = box.folder >= 0 ? unitOf.find(box.folder) : unitOf.end();
    // A template without a folder, or whose folder is not laid out, becomes a unit of its own.
    if (it == unitOf.end()) {
      unitOf[i] = int(units.size());
      units.push_back({i, {}, {}, box.bounds});
      continue;
    }
    LayoutUnits::Unit& unit = units[std::size_t(it->second)];
    const QRectF unitBounds = boxes[std::size_t(unit.box)].bounds;
    const QPoint corner = unitBounds.topLeft().toPoint();
    QPoint at = keepTemplateBesideFolder(box.bounds.topLeft().toPoint(), corner);
    // Templates that the rule puts on one place go one below the other.
    auto collides = [&](const QPoint& p) {
      // Rectangles that only touch do not intersect. Two templates 50 high wanted at y 100 end at
      // 100 and 160: 130 still overlaps, 160 is free.
      const QRectF mine(p, box.bounds.size());
      if (mine.intersects(unitBounds)) return true;
      for (std::size_t t = 0; t < unit.templates.size(); ++t) {
        const QRectF other(corner + unit.templateOffsets[t], boxes[std::size_t(unit.templates[t])].bounds.size());
        if (mine.intersects(other)) return true;
      }
      return false;
    };
    while (collides(at)) at.ry() += templateLayoutStep;
    unit.templates.push_back(i);
    unit.templateOffsets.push_back(at - corner);
    unit.extent = unit.extent.united(QRectF(at, box.bounds.size()));
    unitOf[i] = it->second;
  }
  for (const LayoutUnits::Unit& unit : units) plan.input.boxes.push_back(unit.extent);
  for (const LayoutArrow& arrow : arrows) {
    if (!arrow.shown) continue;
    const auto from = unitOf.find(arrow.origin);
    const auto to = unitOf.find(arrow.destination);
    // Arrows inside one unit, such as from a folder to its own template, say nothing about the
    // arrangement and are left out.
    if (from != unitOf.end() && to != unitOf.end() && from->second != to->second) {
      plan.input.links.emplace_back(from->second, to->second);
    }
  }
  if (const auto it = unitOf.find(root); root >= 0 && it != unitOf.end()) plan.input.root = it->second;
  return plan;
}

std::vector<std::optional<QPointF>> laidOutCorners(const LayoutUnits& units, const std::vector<LayoutBox>& boxes,
                                                   const std::vector<QPointF>& corners) {
  std::vector<std::optional<QPointF>> moved(boxes.size());
  for (std::size_t i = 0; i < units.units.size() && i < corners.size(); ++i) {
    const LayoutUnits::Unit& unit = units.units[i];
    // The extent may begin left of or above the folder, so the unit moves by its extent's corner.
    // With a folder at (100, 50), an extent from (70, 50) and a new corner (0, 0), the folder goes
    // to (30, 0).
    const QPointF shift = corners[i] - unit.extent.topLeft();
    const QPointF corner = boxes[std::size_t(unit.box)].bounds.topLeft() + shift;
    moved[std::size_t(unit.box)] = corner;
    for (std::size_t t = 0; t < unit.templates.size(); ++t) {
      moved[std::size_t(unit.templates[t])] = corner + QPointF(unit.templateOffsets[t]);
    }
  }
  return moved;
}

}  // namespace gui
