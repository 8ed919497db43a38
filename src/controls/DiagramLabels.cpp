#include "controls/DiagramLabels.h"

#include <algorithm>

namespace controls {
namespace {

bool isFree(const QRectF& rect, const std::vector<QRectF>& boxes, const std::vector<QRectF>& placed) {
  const auto meets = [&](const QRectF& other) { return other.intersects(rect); };
  return std::none_of(boxes.begin(), boxes.end(), meets) && std::none_of(placed.begin(), placed.end(), meets);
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
                                const QPointF& topLeft) {
  std::vector<QRectF> placed;
  placed.reserve(requests.size());
  double lowest = topLeft.y();
  for (const QRectF& box : boxes) lowest = std::max(lowest, box.bottom());
  for (const LabelRequest& request : requests) {
    const double step = request.size.height() + 1;
    const auto firstFree = [&](int rows, QRectF& found) {
      for (const double shift : {0.0, -0.5, 0.5}) {
        found = candidate(request, rows, shift, topLeft);
        if (isFree(found, boxes, placed)) return true;
      }
      return false;
    };
    QRectF found;
    bool done = false;
    if (request.above) {
      for (int rows = 0; !done && request.anchor.y() - request.size.height() - rows * step >= topLeft.y(); ++rows) {
        done = firstFree(-rows, found);
      }
    }
    // Below everything placed so far every place is free: the search ends.
    for (int rows = 0; !done; ++rows) {
      done = firstFree(rows, found) || found.top() > lowest;
    }
    placed.push_back(found);
    lowest = std::max(lowest, found.bottom());
  }
  return placed;
}

}  // namespace controls
