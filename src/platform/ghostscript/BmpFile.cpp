/*
 * Turns a top-first, unpadded bitmap into a BMP file: a 54-byte header built in memory, then the
 * pixel rows in reverse order, each followed by its padding. The result is false for an empty
 * bitmap, for one too large for the header's 32-bit size field and when a write fails.
 */
#include "io/AsideFile.h"
#include "platform/ghostscript/BmpFile.h"

#include <QFile>

#include <cmath>
#include <cstdint>

namespace platform::ghostscript {
namespace {

void put16(QByteArray& out, std::uint16_t v) {
  out.append(char(v & 0xFF)).append(char(v >> 8));
}
void put32(QByteArray& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.append(char((v >> shift) & 0xFF));
}

}  // namespace

bool writeBmp(const Bitmap& bitmap, double dpi, const QString& path) {
  if (bitmap.empty()) return false;
  const std::uint32_t row = std::uint32_t(bitmap.width) * 3;
  // Rounds a row up to a multiple of four: 5 pixels give 15 bytes and a stride of 16, 4 pixels
  // give 12 and stay at 12, with empty padding.
  const std::uint32_t stride = (row + 3) & ~3u;
  const std::uint64_t imageSize = std::uint64_t(stride) * std::uint32_t(bitmap.height);
  if (imageSize + 54 > 0xFFFFFFFFull) return false;
  // Dots per inch become pixels per metre: 72 gives 2834.65, stored as 2835.
  const auto perMetre = std::uint32_t(std::lround(dpi * 39.3701));
  QByteArray header;
  header.append("BM");
  put32(header, std::uint32_t(imageSize + 54));
  put32(header, 0);
  put32(header, 54);
  put32(header, 40);
  put32(header, std::uint32_t(bitmap.width));
  put32(header, std::uint32_t(bitmap.height));
  put16(header, 1);
  put16(header, 24);
  put32(header, 0);
  put32(header, std::uint32_t(imageSize));
  put32(header, perMetre);
  put32(header, perMetre);
  put32(header, 0);
  put32(header, 0);
  io::AsideFile file(path, io::deliveryMode());
  if (!file.valid() || !file.write(header)) return false;
  const QByteArray padding(stride - row, '\0');
  for (int y = bitmap.height - 1; y >= 0; --y) {
    if (!file.write(QByteArrayView(bitmap.pixels.constData() + qsizetype(row) * y, row)) || !file.write(padding)) {
      return false;
    }
  }
  return file.finish(true);
}

}  // namespace platform::ghostscript
