// Drawing a picture at another size: an opaque picture covers whatever is
// under it, and a picture with a transparent band shows the background only
// in the rows the band reaches, the others drawn as if it were opaque.
#include "convert/image/ImageScaling.h"

#include <gtest/gtest.h>

namespace {

// A colourful opaque picture; `clearRows` rows from `clearFrom` transparent.
image::ArgbBitmap picture(int width, int height, int clearFrom = 0, int clearRows = 0) {
  image::ArgbBitmap bitmap(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = bitmap.pixel(x, y);
      p[0] = std::uint8_t(x * 7 + y);
      p[1] = std::uint8_t(y * 5 + (x & 15) * 9);
      p[2] = std::uint8_t((x ^ y) * 3);
      p[3] = y >= clearFrom && y < clearFrom + clearRows ? 0 : 255;
    }
  }
  return bitmap;
}

image::ArgbBitmap background() {
  image::ArgbBitmap tile(7, 5);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) {
      std::uint8_t* p = tile.pixel(x, y);
      p[0] = 10, p[1] = std::uint8_t(40 * x), p[2] = std::uint8_t(50 * y), p[3] = 255;
    }
  }
  return tile;
}

std::vector<std::uint8_t> rowsOf(const image::RgbBitmap& bitmap, int from, int to) {
  return {bitmap.pixels.begin() + std::ptrdiff_t(from) * bitmap.width * 3,
          bitmap.pixels.begin() + std::ptrdiff_t(to) * bitmap.width * 3};
}

struct SizeCase {
  int width, height;  // drawn at, from 200 x 150
};
const SizeCase sizes[] = {{192, 144}, {100, 75}, {37, 29}, {300, 151}};

TEST(ImageScaling, AnOpaquePictureCoversTheBackgroundAtEverySize) {
  const image::ArgbBitmap source = picture(200, 150);
  const image::ArgbBitmap under = background();
  for (const SizeCase& size : sizes) {
    SCOPED_TRACE(size.width);
    const image::RgbBitmap overWhite = image::drawScaled(source, false, size.width, size.height, nullptr);
    const image::RgbBitmap overTiles = image::drawScaled(source, false, size.width, size.height, &under);
    EXPECT_EQ(overTiles.pixels, overWhite.pixels);
  }
}

TEST(ImageScaling, ATransparentBandShowsTheBackgroundOnlyWhereItReaches) {
  const image::ArgbBitmap opaque = picture(200, 150);
  const image::ArgbBitmap banded = picture(200, 150, 100, 10);
  const image::ArgbBitmap under = background();
  for (const bool premultiplied : {false, true}) {
    for (const SizeCase& size : sizes) {
      SCOPED_TRACE(size.width);
      const image::RgbBitmap plain = image::drawScaled(opaque, premultiplied, size.width, size.height, &under);
      const image::RgbBitmap drawn = image::drawScaled(banded, premultiplied, size.width, size.height, &under);
      // The filter reaches at most two source rows, widened by the reduction, from the band.
      const double rowsPerRow = 150.0 / size.height;
      const int reach = int(2 * std::max(1.0, rowsPerRow)) + 1;
      const int bandStart = std::max(0, int((100 - reach) / rowsPerRow) - 1);
      const int bandEnd = std::min(size.height, int((110 + reach) / rowsPerRow) + 2);
      EXPECT_EQ(rowsOf(drawn, 0, bandStart), rowsOf(plain, 0, bandStart));
      EXPECT_EQ(rowsOf(drawn, bandEnd, size.height), rowsOf(plain, bandEnd, size.height));
      EXPECT_NE(rowsOf(drawn, bandStart, bandEnd), rowsOf(plain, bandStart, bandEnd));
    }
  }
}

}  // namespace
