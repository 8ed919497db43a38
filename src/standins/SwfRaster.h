// Draws a frame of a Flash movie (SwfMovie.h) into a 24-bit picture: the
// background, then the shapes on the display list from the lowest depth up,
// each fill style as the even-odd interior of the edges that border it,
// sampled at the pixels' centres (no anti-aliasing).
#pragma once

#include "standins/SwfMovie.h"

#include <QByteArray>

namespace platform::standin {

// Rows from the bottom up, each pixel blue, green, red, rows padded to 4
// bytes: the layout of an uncompressed AVI frame and of a DIB.
QByteArray renderSwfFrame(const SwfMovie& movie, const SwfFrame& frame);

// Bytes of one row of a 24-bit DIB `width` pixels wide.
inline int dibStride(int width) { return (width * 3 + 3) & ~3; }

}  // namespace platform::standin
