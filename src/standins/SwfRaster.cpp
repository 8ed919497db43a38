/*
 * Paints the background into every pixel, then takes each placed shape through three steps: its
 * segments go from twips to pixels through the placement's matrix, are grouped by fill style, and
 * each group is filled row by row. Rows are counted from the top while drawing and flipped only
 * when the fill addresses the picture's memory. Nothing is kept between calls.
 */
#include "standins/SwfRaster.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace platform::standin {
namespace {

struct Edge {
  double x0, y0, x1, y1;  // pixels
};

// Source-over mix in whole numbers, rounded down: 200 at alpha 128 over 100 gives (25600 + 12700)
// / 255 = 150. Bytes go blue, green, red.
void blend(std::uint8_t* pixel, const SwfColor& color) {
  const unsigned a = color.a;
  pixel[0] = std::uint8_t((color.b * a + pixel[0] * (255 - a)) / 255);
  pixel[1] = std::uint8_t((color.g * a + pixel[1] * (255 - a)) / 255);
  pixel[2] = std::uint8_t((color.r * a + pixel[2] * (255 - a)) / 255);
}

// Fills the even-odd interior of `edges` with `color`.
void fill(QByteArray& picture, int width, int height, const std::vector<Edge>& edges, const SwfColor& color) {
  if (edges.empty() || color.a == 0) return;
  double top = height, bottom = 0;
  for (const Edge& e : edges) {
    top = std::min({top, e.y0, e.y1});
    bottom = std::max({bottom, e.y0, e.y1});
  }
  // Rows are clipped to the picture; a shape wholly below it leaves `firstRow` at `height`, so the
  // loop does not run.
  const int firstRow = std::max(0, int(std::floor(top)));
  const int lastRow = std::min(height - 1, int(std::ceil(bottom)));
  const int stride = dibStride(width);
  std::vector<double> crossings;
  for (int row = firstRow; row <= lastRow; ++row) {
    const double y = row + 0.5;
    crossings.clear();
    for (const Edge& e : edges) {
      // Half-open in y, so a vertex shared by two edges counts once.
      if ((e.y0 <= y) == (e.y1 <= y)) continue;
      // The test above passes only when the two ends differ in y, so the divisor is never zero.
      crossings.push_back(e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0));
    }
    std::sort(crossings.begin(), crossings.end());
    std::uint8_t* line = reinterpret_cast<std::uint8_t*>(picture.data()) + std::size_t(height - 1 - row) * stride;
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
      // A pixel belongs to the span when its centre lies in [left, right): crossings 2.3 and 5.5
      // give pixels 2 to 4, and pixel 5, centred on 5.5, is left to the span that starts there.
      const int from = std::max(0, int(std::ceil(crossings[i] - 0.5)));
      const int to = std::min(width - 1, int(std::ceil(crossings[i + 1] - 0.5)) - 1);
      for (int x = from; x <= to; ++x) blend(line + x * 3, color);
    }
  }
}

}  // namespace

QByteArray renderSwfFrame(const SwfMovie& movie, const SwfFrame& frame) {
  const int width = movie.width, height = movie.height, stride = dibStride(width);
  QByteArray picture(qsizetype(stride) * height, '\0');
  for (int row = 0; row < height; ++row) {
    auto* line = reinterpret_cast<std::uint8_t*>(picture.data()) + std::size_t(row) * stride;
    for (int x = 0; x < width; ++x) {
      line[x * 3] = frame.background.b;
      line[x * 3 + 1] = frame.background.g;
      line[x * 3 + 2] = frame.background.r;
    }
  }
  // Each edge under the style on either side of it, sorted by style: one
  // pass over a shape's edges, however many styles it has.
  std::vector<std::pair<std::uint32_t, Edge>> styled;
  std::vector<Edge> edges;
  for (const auto& entry : frame.displayList) {
    const SwfPlacement& placement = entry.second;
    const auto shape = movie.shapes.find(placement.character);
    if (shape == movie.shapes.end()) continue;
    const SwfMatrix& m = placement.matrix;
    const auto toPixel = [&](double x, double y, double& px, double& py) {
      px = (m.a * x + m.c * y + m.tx - movie.xMin) / 20.0;
      py = (m.b * x + m.d * y + m.ty - movie.yMin) / 20.0;
    };
    styled.clear();
    for (const SwfSegment& s : shape->second.segments) {
      // An edge with the same style on both sides borders nothing.
      if (s.fill0 == s.fill1) continue;
      Edge e{};
      toPixel(s.x0, s.y0, e.x0, e.y0);
      toPixel(s.x1, s.y1, e.x1, e.y1);
      if (!std::isfinite(e.x0) || !std::isfinite(e.y0) || !std::isfinite(e.x1) || !std::isfinite(e.y1)) continue;
      // An edge between two styles bounds both, so it goes into the list twice.
      if (s.fill0) styled.emplace_back(s.fill0, e);
      if (s.fill1) styled.emplace_back(s.fill1, e);
    }
    std::stable_sort(styled.begin(), styled.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
    for (std::size_t i = 0; i < styled.size();) {
      const std::uint32_t style = styled[i].first;
      edges.clear();
      for (; i < styled.size() && styled[i].first == style; ++i) edges.push_back(styled[i].second);
      // Lower style indexes are painted first; `at` throws for an index the shape has no fill for.
      fill(picture, width, height, edges, shape->second.fills.at(style));
    }
  }
  return picture;
}

}  // namespace platform::standin
