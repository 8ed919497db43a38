// The shape of the splash window: every maximal run of pixels of one row
// whose colour is not the key colour, as a rectangle one pixel high, rows
// scanned from the bottom up. Their union is the window's region.
#pragma once

#include <QImage>
#include <QRect>

#include <vector>

namespace controls {

std::vector<QRect> opaqueRuns(const QImage& picture, QRgb keyColour);

}  // namespace controls
