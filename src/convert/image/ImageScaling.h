// Drawing a decoded picture into a new 24-bit RGB bitmap of another size:
// over white or over a background tiled from the top-left corner, with a
// bicubic filter that widens with the reduction (each output pixel averages
// all the source pixels it covers), so a large scan loses no detail to
// aliasing. Works row by row: besides the two bitmaps it holds only the few
// filtered source rows the current output row needs.
#pragma once

#include "convert/image/ArgbBitmap.h"
#include "convert/image/PictureRows.h"

#include <cstdint>
#include <vector>

namespace image {

// Bytes red, green, blue; rows from the top.
struct RgbBitmap {
  int width = 0;
  int height = 0;
  double xDpi = 0.0;
  double yDpi = 0.0;
  std::vector<std::uint8_t> pixels;
};

// `premultiplied`: the source's colours are already multiplied by its
// alpha. Without `background` the bitmap is white under the picture; the
// background's own alpha is not looked at (it is drawn opaque).
RgbBitmap drawScaled(const PictureRows& source, bool premultiplied, int width, int height,
                     const ArgbBitmap* background);

// The bytes drawScaled works with besides the two bitmaps, drawing a
// source of `sourceWidth` x `sourceHeight` pixels at `width` x `height`: a
// few rows for a picture of usual shape, but its weight tables grow with
// the number of rows (or columns) drawn, so a picture one pixel wide and
// millions high needs gigabytes.
std::int64_t drawingWorkBytes(int sourceWidth, int sourceHeight, int width, int height);

}  // namespace image
