// A grey picture kept in its own depth: 1 bit a pixel (0 black, the
// highest bit first) or 8 bits (0 black); rows from the top, each a whole
// number of bytes. A one-bit scan of 16384 x 16384 pixels takes 32 MiB
// here, against a gigabyte as 32-bit pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace image {

class GreyBitmap {
 public:
  GreyBitmap() = default;
  // The pixels left as the allocator hands them over: the decoder writes
  // every row.
  GreyBitmap(int width, int height, int bits)
      : width_(width),
        height_(height),
        bits_(bits),
        rowBytes_((std::size_t(width) * bits + 7) / 8),
        pixels_(byteCount() ? std::make_unique_for_overwrite<std::uint8_t[]>(byteCount()) : nullptr) {}

  static std::int64_t bytesFor(int width, int height, int bits) {
    return std::int64_t((std::size_t(width) * bits + 7) / 8) * height;
  }

  int width() const { return width_; }
  int height() const { return height_; }
  int bits() const { return bits_; }
  std::size_t rowBytes() const { return rowBytes_; }
  std::uint8_t* row(int y) { return &pixels_[std::size_t(y) * rowBytes_]; }
  const std::uint8_t* row(int y) const { return &pixels_[std::size_t(y) * rowBytes_]; }

  // Row `y` as opaque blue, green, red, alpha bytes into `bgra` (4 bytes a
  // pixel of the width).
  void expandRow(int y, std::uint8_t* bgra) const {
    const std::uint8_t* from = row(y);
    for (int x = 0; x < width_; ++x, bgra += 4) {
      const std::uint8_t grey = bits_ == 1 ? ((from[x >> 3] >> (7 - (x & 7))) & 1 ? 0xFF : 0x00) : from[x];
      bgra[0] = bgra[1] = bgra[2] = grey;
      bgra[3] = 0xFF;
    }
  }

 private:
  std::size_t byteCount() const { return width_ > 0 && height_ > 0 ? rowBytes_ * std::size_t(height_) : 0; }

  int width_ = 0;
  int height_ = 0;
  int bits_ = 8;
  std::size_t rowBytes_ = 0;
  std::unique_ptr<std::uint8_t[]> pixels_;
};

}  // namespace image
