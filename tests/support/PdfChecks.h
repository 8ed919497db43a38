// Outside programs as oracles of written PDFs.
#pragma once

#include <QByteArray>
#include <QString>

#include <algorithm>

namespace testsupport {

// `qpdf --check` on the file: empty when it passes, else qpdf's output.
QString qpdfCheckFailure(const QString& path);
// The text of page `page` (1 is the first) as pdftotext reads it, trimmed.
QString pdfPageText(const QString& path, int page);

// A page as pdftoppm renders it: 8-bit RGB, rows top first.
struct RenderedPage {
  int width = 0, height = 0;
  QByteArray rgb;
  // The pixel at (x, y) from the top left as 0xRRGGBB.
  unsigned pixel(int x, int y) const;
  // The smallest rectangle (x, y from the top left, width, height) holding
  // every pixel for which `match` holds; width 0 when there is none.
  struct Area {
    int x = 0, y = 0, width = 0, height = 0;
  };
  template <class Match>
  Area areaOf(Match match) const {
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        if (!match(pixel(x, y))) continue;
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
    if (right < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
  }
};
// Renders page `page` of `path` at `dpi` (empty page when pdftoppm fails).
RenderedPage renderPage(const QString& path, int page, int dpi);

}  // namespace testsupport
