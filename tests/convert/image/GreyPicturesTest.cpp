// Grey pictures kept in their own depth: a caller that reads a picture
// through its rows gets one-bit and grey PNGs and TIFFs without alpha in 1
// or 8 bits a pixel, the budget is charged those bytes, and every drawing
// made from them is the one made from 32-bit pixels, byte for byte.
#include "convert/image/ImageDecoders.h"
#include "convert/image/ImageScaling.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QByteArray imageFixture(const char* name) {
  return testsupport::readFile(testsupport::sourceDir() + QStringLiteral("/tests/convert/fixtures/images/") +
                               QLatin1String(name));
}

struct GreyCase {
  const char* file;
  int bits;  // kept in: 0 for 32-bit pixels
};

const GreyCase greyCases[] = {
    {"grey1.png", 1},     {"grey1-interlaced.png", 1}, {"grey1-g4.tif", 1},    {"grey1.tif", 1},
    {"grey4.png", 8},     {"grey16.png", 8},           {"grey8-gamma.png", 8}, {"grey8-lzw.tif", 8},
    {"grey8-trns.png", 0}, {"alpha.png", 0},           {"low50.tif", 0},       {"photo300.jpg", 0},
};

image::DecodeResult decode(const QByteArray& file, bool keepGrey, image::PixelBudget* budget = nullptr) {
  image::DecodeOptions options;
  options.keepGrey = keepGrey;
  options.budget = budget;
  return image::decodeImage(file, options);
}

TEST(GreyPictures, KeptInTheirOwnDepthTheyDrawAsThirtyTwoBitPixelsDo) {
  const image::DecodeResult background = decode(imageFixture("bg.png"), false);
  ASSERT_EQ(background.status, image::DecodeResult::decoded);
  for (const GreyCase& c : greyCases) {
    SCOPED_TRACE(c.file);
    const QByteArray file = imageFixture(c.file);
    const image::DecodeResult wide = decode(file, false);
    image::PixelBudget budget(std::int64_t(64) << 20);
    const image::DecodeResult kept = decode(file, true, &budget);
    ASSERT_EQ(wide.status, image::DecodeResult::decoded) << wide.error.toStdString();
    ASSERT_EQ(kept.status, image::DecodeResult::decoded) << kept.error.toStdString();
    const image::DecodedImage& picture = *kept.image;
    EXPECT_EQ(picture.isGrey() ? picture.grey.bits() : 0, c.bits);
    EXPECT_EQ(budget.inUse(), c.bits ? image::GreyBitmap::bytesFor(picture.width, picture.height, c.bits)
                                     : std::int64_t(picture.width) * picture.height * 4);
    EXPECT_EQ(picture.width, wide.image->width);
    EXPECT_EQ(picture.height, wide.image->height);
    EXPECT_EQ(picture.xDpi, wide.image->xDpi);
    // At its size, reduced and enlarged, over white and over a background.
    for (const image::ArgbBitmap* under : {static_cast<const image::ArgbBitmap*>(nullptr), &background.image->pixels}) {
      for (const double scale : {1.0, 0.45, 2.3}) {
        const int width = std::max(1, int(picture.width * scale));
        const int height = std::max(1, int(picture.height * scale));
        const image::RgbBitmap expected =
            image::drawScaled(wide.image->pixels, wide.image->premultiplied, width, height, under);
        const image::RgbBitmap drawn = image::drawScaled(picture.rows(), picture.premultiplied, width, height, under);
        EXPECT_EQ(drawn.pixels, expected.pixels) << scale;
      }
    }
  }
}

TEST(GreyPictures, AGreyPictureCutShortIsDamagedInItsOwnDepthToo) {
  for (const GreyCase& c : greyCases) {
    if (c.bits == 0) continue;
    SCOPED_TRACE(c.file);
    const QByteArray file = imageFixture(c.file);
    const QByteArray cut = file.left(file.size() * 2 / 3);
    const image::DecodeResult wide = decode(cut, false);
    const image::DecodeResult kept = decode(cut, true);
    EXPECT_NE(kept.status, image::DecodeResult::decoded);
    EXPECT_EQ(kept.status, wide.status) << wide.error.toStdString() << " / " << kept.error.toStdString();
  }
}

}  // namespace
