#include "controls/DiagramLabels.h"

#include <algorithm>

namespace controls {
namespace {

struct Obstacles {
  const std::vector<QRectF>& boxes;
  const std::vector<QPainterPath>& lines;
  const std::vector<QRectF>& placed;
};

bool isFree(const QRectF& rect, const Obstacles& obstacles) {
  const auto meets = [&](const QRectF& other) { return other.intersects(rect); };
  // The bounds first: most lines are far away, and the outline test costs.
  const auto crosses = [&](const QPainterPath& line) {
    return line.controlPointRect().intersects(rect) && line.intersects(rect);
  };
  return std::none_of(obstacles.boxes.begin(), obstacles.boxes.end(), meets) &&
         std::none_of(obstacles.placed.begin(), obstacles.placed.end(), meets) &&
         std::none_of(obstacles.lines.begin(), obstacles.lines.end(), crosses);
}

// The label's rectangle `rows` rows from its anchor (negative: upwards),
// moved sideways by `shift` widths and kept inside the document.
QRectF candidate(const LabelRequest& request, int rows, double shift, const QPointF& topLeft) {
  const double step = request.size.height() + 1;
  const double top = request.above ? request.anchor.y() - request.size.height() : request.anchor.y();
  QRectF rect(QPointF(request.anchor.x() - request.size.width() * (0.5 - shift), top + rows * step), request.size);
  rect.moveLeft(std::max(rect.left(), topLeft.x()));
  rect.moveTop(std::max(rect.top(), topLeft.y()));
  return rect;
}

}  // namespace

std::vector<QRectF> placeLabels(const std::vector<LabelRequest>& requests, const std::vector<QRectF>& boxes,
                                const std::vector<QPainterPath>& lines, const QPointF& topLeft) {
  std::vector<QRectF> placed;
  placed.reserve(requests.size());
  const Obstacles obstacles{boxes, lines, placed};
  double lowest = topLeft.y();
  for (const QRectF& box : boxes) lowest = std::max(lowest, box.bottom());
  // Lines are avoided only this near the item: a text further away from its
  // item than a crossed line is worse than the crossing.
  constexpr int rowsClearOfLines = 2;
  const std::vector<QPainterPath> noLines;
  const Obstacles withoutLines{boxes, noLines, placed};
  for (const LabelRequest& request : requests) {
    const double step = request.size.height() + 1;
    const auto firstFree = [&](int rows, QRectF& found, const Obstacles& around) {
      for (const double shift : {0.0, -0.5, 0.5}) {
        found = candidate(request, rows, shift, topLeft);
        if (isFree(found, around)) return true;
      }
      return false;
    };
    QRectF found;
    bool done = false;
    for (int rows = 0; !done && rows <= rowsClearOfLines; ++rows) {
      done = firstFree(request.above ? -rows : rows, found, obstacles);
    }
    if (!done && request.above) {
      for (int rows = 0; !done && request.anchor.y() - request.size.height() - rows * step >= topLeft.y(); ++rows) {
        done = firstFree(-rows, found, withoutLines);
      }
    }
    // Below everything placed so far every place is free: the search ends.
    for (int rows = 0; !done; ++rows) {
      done = firstFree(rows, found, withoutLines) || found.top() > lowest;
    }
    placed.push_back(found);
    lowest = std::max(lowest, found.bottom());
  }
  return placed;
}

}  // namespace controls
