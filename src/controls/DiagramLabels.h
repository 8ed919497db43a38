// Where the diagram's texts go: each label is put as near its item as it can
// be without covering a label placed before it or any box, and clear of the
// arrows' lines where a place within two rows of its item is. Geometry only.
#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <vector>

namespace controls {

struct LabelRequest {
  QSizeF size;
  // The middle of the label's edge next to its item: its top edge for a
  // label below the item, its bottom edge for one above it.
  QPointF anchor;
  bool above = false;
};

// One rectangle per request, in order. A label goes to the first free place
// of: its own place, half its width to the left or right, then the same one
// row further away (above: upwards while the document goes, then below the
// anchor); the first three rows are tried clear of `lines` (the arrows'
// strokes, as areas) first. No label starts left of or above `topLeft`.
std::vector<QRectF> placeLabels(const std::vector<LabelRequest>& requests, const std::vector<QRectF>& boxes,
                                const std::vector<QPainterPath>& lines, const QPointF& topLeft);

}  // namespace controls
