// The pixel comparison of Compare image and the naming helper of
// separations and comparisons.
#include "convert/types/CBmpFile.h"
#include "convert/types/RenderImage.h"
#include "platform/ghostscript/BmpFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using platform::ghostscript::Bitmap;

TEST(InsertBeforeExtension, TheWordGoesAfterTheLastDot) {
  const struct {
    const char* path;
    const char* word;
    const char* expected;
  } cases[] = {{"out.tif", "Cyan", "out.Cyan.tif"},
               {"/d/ad.v2.png", "PANTONE 185_C", "/d/ad.v2.PANTONE 185_C.png"},
               {"a.bmp", "original", "a.original.bmp"},
               {"noextension", "s0", "s0.noextension"}};
  for (const auto& c : cases) {
    EXPECT_EQ(render::insertBeforeExtension(QString::fromUtf8(c.path), QString::fromUtf8(c.word)), QString::fromUtf8(c.expected));
  }
}

class BmpCompare : public ::testing::Test {
 protected:
  // A 7 × 5 image of one grey with the pixel (x, y) set to `value`.
  QString write(const char* name, int width, int x = -1, int y = -1, char value = 0) {
    Bitmap bitmap{width, 5, QByteArray(width * 5 * 3, char(100))};
    if (x >= 0) bitmap.pixels[(y * width + x) * 3 + 1] = value;
    const QString path = dir_.filePath(QLatin1String(name));
    EXPECT_TRUE(platform::ghostscript::writeBmp(bitmap, 72, path));
    return path;
  }
  QTemporaryDir dir_;
};

TEST_F(BmpCompare, SizesAndPixelsBeyondTheMaximumDiffer) {
  const QString plain = write("plain.bmp", 7);
  CBmpFile bmp;
  ASSERT_TRUE(bmp.compare(plain, write("same.bmp", 7), 6));
  EXPECT_FALSE(bmp.different());
  EXPECT_TRUE(bmp.text().isEmpty());
  // Within the maximum difference.
  ASSERT_TRUE(bmp.compare(plain, write("near.bmp", 7, 2, 3, char(106)), 6));
  EXPECT_FALSE(bmp.different());
  ASSERT_TRUE(bmp.compare(plain, write("far.bmp", 7, 2, 3, char(107)), 6));
  EXPECT_TRUE(bmp.different());
  EXPECT_EQ(bmp.text(), QStringLiteral("BMP compare error files max PixelDifference 6 : Pixel difference 1 at (top left is 0,0) (2,3) \n"));
  ASSERT_TRUE(bmp.compare(plain, write("wide.bmp", 8), 6));
  EXPECT_TRUE(bmp.different());
  EXPECT_EQ(bmp.text(), QStringLiteral("BMP compare error files max PixelDifference 6 : file have diffent widths (7 8)\n"));
}

TEST_F(BmpCompare, AFileThatCannotBeReadDoesNotFinish) {
  const QString plain = write("plain.bmp", 7);
  CBmpFile bmp;
  EXPECT_FALSE(bmp.compare(plain, dir_.filePath(QStringLiteral("missing.bmp")), 6));
  EXPECT_FALSE(bmp.different());
  EXPECT_TRUE(bmp.text().startsWith(QStringLiteral("Could not open "))) << bmp.text().toStdString();
  QFile truncated(dir_.filePath(QStringLiteral("short.bmp")));
  ASSERT_TRUE(truncated.open(QIODevice::WriteOnly));
  truncated.write("BM\x10\0\0\0");
  truncated.close();
  EXPECT_FALSE(bmp.compare(plain, truncated.fileName(), 6));
  EXPECT_TRUE(bmp.text().endsWith(QStringLiteral("is not a BMP file"))) << bmp.text().toStdString();
}

}  // namespace
