// What ImageMagick's library sees in an image, for the clipping-path
// reading of the conversions: the colour space, an alpha channel and the
// first clipping path of the Photoshop resources.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace image {

struct MagickProbe {
  bool read = false;  // false: the library could not read the file
  bool cmyk = false;
  bool alpha = false;
  QByteArray clippingPath;  // "8BIM:1999,2998:#1"; empty when none
};

// Reads the file from memory (never by name: the library would take "[...]"
// or "name:" in a path as a frame selection or a format). Pictures above
// `maxPixels`, or larger than a GIF or plain BMP can hold, are not read.
MagickProbe probeWithMagick(QByteArrayView file, std::int64_t maxPixels);

}  // namespace image
