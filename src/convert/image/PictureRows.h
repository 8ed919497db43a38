// The rows of a decoded picture as blue, green, red, alpha bytes, whatever
// depth it is kept in: a 32-bit bitmap hands its own rows out, a grey one
// expands one row at a time into the reader's buffer, so a drawing never
// holds more than a row of it at 32 bits.
#pragma once

#include "convert/image/ArgbBitmap.h"
#include "convert/image/GreyBitmap.h"

#include <cstdint>
#include <vector>

namespace image {

class PictureRows {
 public:
  PictureRows(const ArgbBitmap& pixels) : argb_(&pixels) {}  // NOLINT: reads as the bitmap it is
  PictureRows(const GreyBitmap& pixels) : grey_(&pixels) {}  // NOLINT: reads as the bitmap it is

  int width() const { return argb_ ? argb_->width() : grey_->width(); }
  int height() const { return argb_ ? argb_->height() : grey_->height(); }

  // Row `y`, valid until the next call with the same `buffer`.
  const std::uint8_t* row(int y, std::vector<std::uint8_t>& buffer) const {
    if (argb_) return argb_->pixel(0, y);
    buffer.resize(std::size_t(grey_->width()) * 4);
    grey_->expandRow(y, buffer.data());
    return buffer.data();
  }

 private:
  const ArgbBitmap* argb_ = nullptr;
  const GreyBitmap* grey_ = nullptr;
};

}  // namespace image
