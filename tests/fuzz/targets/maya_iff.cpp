// A Maya IFF file read into a picture.
#include "FuzzSupport.h"

#include "convert/image/MayaIffReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  image::MayaIffReader reader;
  const auto picture = reader.read(fuzzsupport::bytes(data, size));
  // The cast comes first so the whole product is computed in std::size_t: 2 by 3 pixels of 4 bytes
  // need exactly 24.
  if (picture && picture->pixels.size() != std::size_t(picture->width) * picture->height * picture->bytesPerPixel) {
    __builtin_trap();
  }
  // Runs after successful reads too, so the text lookup also meets the no-failure state.
  image::MayaIffReader::errorText(reader.lastError());
  return 0;
}
