// A picture in memory as the image readers hand it on: 32 bits per pixel,
// the bytes blue, green, red, alpha; rows from the top.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

namespace image {

class ArgbBitmap {
 public:
  // Every pixel zero (transparent black).
  ArgbBitmap(int width, int height) : ArgbBitmap(forOverwrite(width, height)) {
    if (pixels_) std::memset(pixels_.get(), 0, byteCount());
  }
  // The pixels left as the allocator hands them over, for a decoder that
  // writes every one: a large picture is not written twice, and its pages
  // are taken only as its rows arrive.
  static ArgbBitmap forOverwrite(int width, int height) { return ArgbBitmap(width, height, Uninitialised{}); }

  int width() const { return width_; }
  int height() const { return height_; }
  std::uint8_t* pixel(int x, int y) { return &pixels_[(std::size_t(y) * width_ + x) * 4]; }
  const std::uint8_t* pixel(int x, int y) const { return &pixels_[(std::size_t(y) * width_ + x) * 4]; }
  static constexpr int alphaByte = 3;

 private:
  struct Uninitialised {};
  ArgbBitmap(int width, int height, Uninitialised)
      : width_(width),
        height_(height),
        pixels_(byteCount() ? std::make_unique_for_overwrite<std::uint8_t[]>(byteCount()) : nullptr) {}
  std::size_t byteCount() const { return width_ > 0 && height_ > 0 ? std::size_t(width_) * std::size_t(height_) * 4 : 0; }

  int width_;
  int height_;
  std::unique_ptr<std::uint8_t[]> pixels_;
};

}  // namespace image
