// Photoshop's layer data parsed and its user mask or transparency applied
// to a picture whose width and height come from the first two bytes.
#include "FuzzSupport.h"

#include "app/CWException.h"
#include "convert/image/PsdDataBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  image::ArgbBitmap bitmap(data[0] % 64 + 1, data[1] % 64 + 1);
  const QByteArray block = fuzzsupport::bytes(data + 2, size - 2);
  image::CPsdDataBlock reader(block);
  try {
    reader.parse();
  } catch (const CWException&) {
    return 0;
  }
  for (const int channel : {-2, -1, 0}) {
    if (reader.hasChannel(channel)) reader.applyChannelAsAlpha(channel, bitmap);
  }
  return 0;
}
