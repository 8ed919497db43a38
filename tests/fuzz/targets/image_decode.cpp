// An image file decoded as the conversions decode it (JPEG, PNG, TIFF, BMP,
// GIF by their first bytes), at full size and reduced for 72 dpi.
#include "FuzzSupport.h"

#include "convert/image/ImageDecoders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto bytes = fuzzsupport::bytes(data, size);
  image::DecodeOptions reduced;
  reduced.targetDpi = 72;
  for (const image::DecodeOptions& options : {image::DecodeOptions{}, reduced}) {
    const image::DecodeResult result = image::decodeImage(bytes, options);
    if (result.status == image::DecodeResult::decoded &&
        (!result.image || result.image->pixels.width() <= 0 || result.image->pixels.height() <= 0 ||
         result.image->pixels.width() > result.image->width || result.image->pixels.height() > result.image->height)) {
      __builtin_trap();
    }
  }
  return 0;
}
