// An image file decoded as the conversions decode it (JPEG, PNG, TIFF, BMP,
// GIF by their first bytes), at full size, reduced for 72 dpi and with grey
// pictures kept in their own depth, drawn from their rows.
#include "FuzzSupport.h"

#include "convert/image/ImageDecoders.h"
#include "convert/image/ImageScaling.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto bytes = fuzzsupport::bytes(data, size);
  image::DecodeOptions reduced;
  reduced.targetDpi = 72;
  image::DecodeOptions grey;
  grey.keepGrey = true;
  for (const image::DecodeOptions& options : {image::DecodeOptions{}, reduced, grey}) {
    const image::DecodeResult result = image::decodeImage(bytes, options);
    if (result.status != image::DecodeResult::decoded) continue;
    if (!result.image) __builtin_trap();
    const image::PictureRows rows = result.image->rows();
    if (rows.width() <= 0 || rows.height() <= 0 || rows.width() > result.image->width ||
        rows.height() > result.image->height) {
      __builtin_trap();
    }
    // Drawn from its rows, shrunk to a few pixels so that a large picture
    // costs little. Pixels kept grey are compared with the 32-bit ones only
    // in the tests, on sound files: after a bad fax code libtiff's strip
    // reader leaves the strip's other rows as they were, its row reader
    // decodes on.
    if (result.image->isGrey()) {
      const int width = std::min(rows.width(), 16), height = std::min(rows.height(), 16);
      if (image::drawScaled(rows, false, width, height, nullptr).pixels.size() != std::size_t(width) * height * 3) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
