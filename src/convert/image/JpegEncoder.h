// Encoding a 24-bit RGB bitmap as a baseline JPEG in memory (libjpeg),
// with its resolution in the JFIF header.
#pragma once

#include "convert/image/ImageScaling.h"

#include <QByteArray>
#include <QString>

namespace image {

// The encoder's own default quality, for callers that pass none.
constexpr int defaultJpegQuality = -1;

// The JPEG of `bitmap` at `quality` (1..100; defaultJpegQuality: 75, the
// library's default). Empty with `error` set when encoding failed.
QByteArray encodeJpeg(const RgbBitmap& bitmap, int quality, QString* error);

}  // namespace image
