// The metadata of an image file (TIFF or JPEG tags, Photoshop layer data,
// IPTC) gathered into an XMP packet over a 16 x 16 picture, then written out.
#include "FuzzSupport.h"

#include "convert/image/ImageMetaExtract.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  image::ArgbBitmap pixels(16, 16);
  const QByteArray file = fuzzsupport::bytes(data, size);
  const auto meta = image::extractGdiplusMeta(QByteArrayView(file), &pixels);
  meta->serialize(false);
  return 0;
}
