// An image file decoded as the conversions decode it (JPEG, PNG, TIFF, BMP,
// GIF by their first bytes), at full size, reduced for 72 dpi and with grey
// pictures kept in their own depth, which must draw as their 32-bit pixels do.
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
  }
  // A picture kept grey draws as the same picture in 32 bits, shrunk to a
  // few pixels so that a large one costs little.
  const image::DecodeResult wide = image::decodeImage(bytes, {});
  const image::DecodeResult kept = image::decodeImage(bytes, grey);
  if (wide.status != kept.status) __builtin_trap();
  if (kept.status == image::DecodeResult::decoded && kept.image->isGrey()) {
    const int width = std::min(kept.image->width, 16), height = std::min(kept.image->height, 16);
    if (image::drawScaled(kept.image->rows(), false, width, height, nullptr).pixels !=
        image::drawScaled(wide.image->pixels, wide.image->premultiplied, width, height, nullptr).pixels) {
      __builtin_trap();
    }
  }
  return 0;
}
