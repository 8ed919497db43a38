/*
 * Steps from marker to marker through a JPEG without decoding it. One walk hands header segments
 * to a callback and tolerates a broken one by stopping there; the other goes on through the scans
 * to the end marker and gives up at the first inconsistency.
 */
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
    // The length counts its own two bytes: 16 means 14 bytes of data.
    if (marker == startOfScan || length < 2 || !cursor.take(length - 2, data)) break;
    if (!visit(marker, data)) break;
  }
  return true;
}

qsizetype jpegLength(QByteArrayView file) {
  if (!isJpeg(file)) return -1;
  const auto byteAt = [&](qsizetype i) { return std::uint8_t(file[i]); };
  qsizetype at = 2;
  while (at + 1 < file.size()) {
    if (byteAt(at) != 0xFF) return -1;
    const std::uint8_t marker = byteAt(at + 1);
    at += 2;
    if (marker == 0xFF) {
      // Back onto the second FF, which may itself begin the marker: FF FF D9 is still found.
      --at;  // fill before a marker
      continue;
    }
    if (marker == 0xD9) return at;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (at + 2 > file.size()) return -1;
    const qsizetype length = (qsizetype(byteAt(at)) << 8) | byteAt(at + 1);
    if (length < 2 || at + length > file.size()) return -1;
    at += length;
    if (marker != 0xDA) continue;
    // Coded data up to the next marker that is not stuffing or a restart.
    for (;; ++at) {
      at = file.indexOf('\xFF', at);
      if (at < 0) return -1;
      if (at + 1 >= file.size()) return -1;
      const std::uint8_t after = byteAt(at + 1);
      // The position stays on the FF that ends the scan, so the outer loop reads that marker next:
      // the end, a table or another scan.
      if (after != 0x00 && after != 0xFF && !(after >= 0xD0 && after <= 0xD7)) break;
    }
  }
  return -1;
}

}  // namespace image
