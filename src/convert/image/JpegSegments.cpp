#include "convert/image/JpegSegments.h"

#include "convert/image/ByteCursor.h"

namespace image {

bool isJpeg(QByteArrayView file) {
  return file.size() >= 2 && std::uint8_t(file[0]) == 0xFF && std::uint8_t(file[1]) == 0xD8;
}

bool forEachJpegSegment(QByteArrayView file, const std::function<bool(std::uint8_t, QByteArrayView)>& visit) {
  if (!isJpeg(file)) return false;
  constexpr std::uint8_t startOfScan = 0xDA;
  ByteCursor cursor(file, true);
  cursor.seek(2);
  std::uint8_t prefix = 0, marker = 0;
  std::uint16_t length = 0;
  QByteArrayView data;
  while (cursor.readByte(prefix) && cursor.readByte(marker) && cursor.readShort(length)) {
    if (marker == startOfScan || length < 2 || !cursor.take(length - 2, data)) break;
    if (!visit(marker, data)) break;
  }
  return true;
}

}  // namespace image
