// A picture in memory as the image readers hand it on: 32 bits per pixel,
// the bytes blue, green, red, alpha; rows from the top.
#pragma once

#include <cstdint>
#include <vector>

namespace image {

class ArgbBitmap {
 public:
  ArgbBitmap(int width, int height) : width_(width), height_(height), pixels_(std::size_t(width) * height * 4, 0) {}

  int width() const { return width_; }
  int height() const { return height_; }
  std::uint8_t* pixel(int x, int y) { return &pixels_[(std::size_t(y) * width_ + x) * 4]; }
  const std::uint8_t* pixel(int x, int y) const { return &pixels_[(std::size_t(y) * width_ + x) * 4]; }
  static constexpr int alphaByte = 3;

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace image
