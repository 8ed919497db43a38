// The pixel comparison of Compare image: rendering noise (differences a
// shift by one pixel explains) is ignored, clusters over three rows are
// found, files that are no plain 8- or 24-bit BMP are refused; and the
// naming helper of separations and comparisons.
#include "convert/types/CBmpFile.h"
#include "convert/types/RenderImage.h"

#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

namespace {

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

// The colour of pixel (x, y from the top) as 0xRRGGBB.
using Picture = std::function<unsigned(int x, int y)>;

// Noise: every pixel differs from its neighbours.
unsigned noise(int x, int y) {
  unsigned h = unsigned(x) * 73856093u ^ unsigned(y) * 19349663u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return (h ^ (h >> 15)) & 0xFFFFFF;
}
// A colour the noise does not hold next to it.
constexpr unsigned marked = 0x010203;

struct BmpShape {
  int width = 16, height = 16;
  int bits = 24;
  bool topDown = false;
  std::uint32_t compression = 0;
};

// An uncompressed BMP (8-bit: the low byte of the colour is the index;
// other bit counts: black).
QByteArray bmpBytes(const BmpShape& s, const Picture& picture) {
  const int stride = (s.width * s.bits + 31) / 32 * 4;
  const int palette = s.bits == 8 ? 1024 : 0;
  QByteArray bytes(54 + palette + stride * s.height, '\0');
  char* b = bytes.data();
  b[0] = 'B', b[1] = 'M';
  qToLittleEndian<quint32>(quint32(bytes.size()), b + 2);
  qToLittleEndian<quint32>(quint32(54 + palette), b + 10);
  qToLittleEndian<quint32>(40, b + 14);
  qToLittleEndian<qint32>(s.width, b + 18);
  qToLittleEndian<qint32>(s.topDown ? -s.height : s.height, b + 22);
  qToLittleEndian<quint16>(1, b + 26);
  qToLittleEndian<quint16>(quint16(s.bits), b + 28);
  qToLittleEndian<quint32>(s.compression, b + 30);
  for (int i = 0; i < palette / 4; ++i) b[54 + i * 4] = b[55 + i * 4] = b[56 + i * 4] = char(i);
  for (int y = 0; y < s.height; ++y) {
    char* row = b + 54 + palette + qsizetype(s.topDown ? y : s.height - 1 - y) * stride;
    for (int x = 0; x < s.width; ++x) {
      const unsigned c = picture(x, y);
      if (s.bits == 8) {
        row[x] = char(c & 0xFF);
      } else if (s.bits == 24) {
        row[x * 3] = char(c & 0xFF), row[x * 3 + 1] = char((c >> 8) & 0xFF), row[x * 3 + 2] = char(c >> 16);
      }
    }
  }
  return bytes;
}

// `picture` with the pixels of `points` (x, y from the top) marked.
Picture withMarks(Picture picture, std::vector<std::pair<int, int>> points) {
  return [picture, points](int x, int y) {
    for (const auto& [px, py] : points) {
      if (px == x && py == y) return marked;
    }
    return picture(x, y);
  };
}

class BmpCompare : public ::testing::Test {
 protected:
  QString write(const char* name, const QByteArray& bytes) {
    const QString path = dir_.filePath(QLatin1String(name));
    testsupport::writeFile(path, bytes);
    return path;
  }
  // Compares the two pictures; the object keeps the outcome.
  std::uint8_t compare(CBmpFile& bmp, const BmpShape& shape, const Picture& a, const Picture& b) {
    return bmp.compare(write("a.bmp", bmpBytes(shape, a)), write("b.bmp", bmpBytes(shape, b)), 6);
  }
  QTemporaryDir dir_;
};

QString finding(const char* text) {
  return QStringLiteral("BMP compare error files max PixelDifference 6 : ") + QLatin1String(text) + QLatin1Char('\n');
}

TEST_F(BmpCompare, NoiseIsIgnoredAndClustersAreFound) {
  const auto edge = [](int shift) { return Picture([shift](int x, int) { return x < 8 + shift ? 0u : 0xFFFFFFu; }); };
  // A 3 x 2 block at (5, 9) to (7, 10).
  const Picture block = withMarks(noise, {{5, 9}, {6, 9}, {7, 9}, {5, 10}, {6, 10}, {7, 10}});
  // Rows from the top: 12 holds 5 and 6, 11 holds 5, 10 holds 7: only the
  // second test, which looks at the row below as well, finds it.
  const Picture lowPair = withMarks(noise, {{5, 12}, {6, 12}, {5, 11}, {7, 10}});
  const struct {
    const char* name;
    Picture a, b;
    int bits;
    const char* expected;  // empty: no finding
  } cases[] = {
      {"identical", noise, noise, 24, ""},
      {"one pixel", noise, withMarks(noise, {{4, 4}}), 24, ""},
      {"a column", noise, withMarks(noise, {{4, 4}, {4, 5}, {4, 6}, {4, 7}}), 24, ""},
      {"edge shifted by a pixel", edge(0), edge(1), 24, ""},
      {"edge shifted, 8 bits", edge(0), edge(1), 8, ""},
      {"block", noise, block, 24, "Pixel difference 1 at (top left is 0,0) (5,9) "},
      {"second test", noise, lowPair, 24, "Pixel difference 2 at (top left is 0,0) (5,12) "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CBmpFile bmp;
    BmpShape shape;
    shape.bits = c.bits;
    EXPECT_EQ(compare(bmp, shape, c.a, c.b), 1);
    EXPECT_EQ(bmp.errorKind(), *c.expected ? 1 : 0);
    EXPECT_EQ(bmp.message(), *c.expected ? finding(c.expected) : QString());
    EXPECT_EQ(bmp.bitCount(), c.bits);
  }
}

TEST_F(BmpCompare, ChunksDoNotChangeTheFinding) {
  const Picture block = withMarks(noise, {{5, 9}, {6, 9}, {7, 9}, {5, 10}, {6, 10}, {7, 10}});
  const qsizetype rowSize = 16 * 3;
  for (const qsizetype chunk : {qsizetype(1), rowSize * 4, rowSize * 5, rowSize * 7, CBmpFile::defaultChunkBytes}) {
    SCOPED_TRACE(chunk);
    CBmpFile bmp(chunk);
    EXPECT_EQ(compare(bmp, {}, noise, block), 1);
    EXPECT_EQ(bmp.message(), finding("Pixel difference 1 at (top left is 0,0) (5,9) "));
  }
}

TEST_F(BmpCompare, PicturesTooSmallToTestFinishWithoutFinding) {
  const Picture black = [](int, int) { return 0u; };
  const Picture white = [](int, int) { return 0xFFFFFFu; };
  for (const auto& [width, height] : {std::pair{16, 1}, std::pair{2, 16}}) {
    CBmpFile bmp;
    BmpShape shape;
    shape.width = width;
    shape.height = height;
    EXPECT_EQ(compare(bmp, shape, black, white), 1);
    EXPECT_EQ(bmp.errorKind(), 0);
  }
}

TEST_F(BmpCompare, DifferentSizesAreFindings) {
  CBmpFile bmp;
  BmpShape wide;
  wide.width = 17;
  EXPECT_EQ(bmp.compare(write("a.bmp", bmpBytes({}, noise)), write("b.bmp", bmpBytes(wide, noise)), 6), 1);
  EXPECT_EQ(bmp.errorKind(), 1);
  EXPECT_EQ(bmp.message(), finding("file have diffent widths (16 17)"));
  BmpShape tall;
  tall.height = 18;
  EXPECT_EQ(bmp.compare(write("a.bmp", bmpBytes({}, noise)), write("b.bmp", bmpBytes(tall, noise)), 6), 1);
  EXPECT_EQ(bmp.message(), finding("file have diffent heights (16 18)"));
}

TEST_F(BmpCompare, FilesThatAreNoPlainBmpCannotBeCompared) {
  const QString good = write("good.bmp", bmpBytes({}, noise));
  QByteArray longer = bmpBytes({}, noise) + "extra";
  BmpShape sixteen;
  sixteen.bits = 16;
  BmpShape rle;
  rle.bits = 8;
  rle.compression = 1;
  QByteArray truncated = bmpBytes({}, noise);
  truncated.chop(100);
  BmpShape topDown;
  topDown.topDown = true;
  qToLittleEndian<quint32>(quint32(truncated.size()), truncated.data() + 2);
  // Rows the file cannot hold, so many that their size overflows 64 bits.
  QByteArray huge = bmpBytes({}, noise);
  qToLittleEndian<qint32>(0x7FFFFFFF, huge.data() + 18);
  qToLittleEndian<qint32>(0x7FFFFFFF, huge.data() + 22);
  const struct {
    const char* name;
    QByteArray bytes;
    const char* text;  // %1 is the path
  } cases[] = {
      {"header.bmp", "BM", "file %1, could not read header"},
      {"text.bmp", QByteArray(100, 'x'), "wrong file type %1 is not BMP 7878"},
      {"longer.bmp", longer, "wrong file lenght %1 header says 822 actual size 827"},
      {"sixteen.bmp", bmpBytes(sixteen, noise), "file %1, only 8 or 24 bit files supported (16 detected) "},
      {"rle.bmp", bmpBytes(rle, noise), "file %1, only non compressed supported"},
      {"truncated.bmp", truncated, "error reading from file %1"},
      {"huge.bmp", huge, "error reading from file %1"},
      {"topdown.bmp", bmpBytes(topDown, noise), "file %1, only bottom-up rows supported"},
      {"missing.bmp", {}, "could not open file %1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = c.bytes.isNull() ? dir_.filePath(QLatin1String(c.name)) : write(c.name, c.bytes);
    CBmpFile bmp;
    EXPECT_EQ(bmp.compare(good, path, 6), 0);
    EXPECT_EQ(bmp.errorKind(), 0);
    EXPECT_EQ(bmp.message(), QStringLiteral("BMP compare error files max PixelDifference 6 : %1\n")
                                 .arg(QString::fromLatin1(c.text).arg(path)));
  }
  // Files of different bit counts are refused as well.
  BmpShape eight;
  eight.bits = 8;
  CBmpFile bmp;
  EXPECT_EQ(bmp.compare(good, write("eight.bmp", bmpBytes(eight, noise)), 6), 0);
}

}  // namespace
