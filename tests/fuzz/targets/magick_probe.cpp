// An image file probed by ImageMagick's library for the conversions'
// clipping-path reading: colour space, alpha channel, the first clipping
// path of its Photoshop resources. The library picks the format from the
// bytes.
#include "FuzzSupport.h"

#include "convert/image/ClippingPath.h"
#include "convert/image/ImageDecoders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  image::probeWithMagick(fuzzsupport::bytes(data, size), image::defaultMaxImagePixels);
  return 0;
}
