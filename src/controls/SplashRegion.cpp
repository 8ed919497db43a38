/*
 * Cuts a picture into one-pixel-high rectangles covering the pixels that differ from the key
 * colour.
 */
#include "controls/SplashRegion.h"

namespace controls {

std::vector<QRect> opaqueRuns(const QImage& picture, QRgb keyColour) {
  const QImage image = picture.convertToFormat(QImage::Format_RGB32);
  // Alpha is forced to 255 on both sides of the comparison, so a key given as 0x00FF00FF still
  // matches.
  const QRgb key = keyColour | 0xFF000000u;
  std::vector<QRect> runs;
  for (int y = image.height() - 1; y >= 0; --y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    int x = 0;
    while (x < image.width()) {
      if ((row[x] | 0xFF000000u) == key) {
        ++x;
        continue;
      }
      const int first = x;
      while (x < image.width() && (row[x] | 0xFF000000u) != key) ++x;
      runs.emplace_back(first, y, x - first, 1);
    }
  }
  return runs;
}

}  // namespace controls
