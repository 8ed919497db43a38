// The IPTC record of a JPEG file stored into an XMP packet, which is then
// written out.
#include "FuzzSupport.h"

#include "convert/image/CImageMeta.h"
#include "convert/image/CIptcData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  image::CImageMeta meta;
  image::CIptcData iptc;
  iptc.setXmpTarget(&meta);
  iptc.readJpegBytes(fuzzsupport::bytes(data, size));
  meta.serialize(true);
  return 0;
}
