// The Maya IFF reader on the fixture and on files built byte by byte: raw
// and packed tiles, channels from the flags, depth tiles, and every kind of
// broken file refused with its error code.
#include "convert/image/MayaIffReader.h"

#include "convert/image/ImageBytes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using image::IffImage;
using image::MayaIffReader;
using namespace imagetest;

QString fixture(const char* name) {
  return testsupport::sourceDir() + QStringLiteral("/tests/convert/image/fixtures/") + QLatin1String(name);
}

// Copies the channels of one pixel. In a picture 8 wide with 4 channels, (6, 1) starts at byte (1
// * 8 + 6) * 4 = 56. The position must lie inside a picture that has channels, since nothing is
// checked here. The braces build the vector from a pair of pointers, not from two values.
std::vector<std::uint8_t> pixelAt(const IffImage& image, int x, int y) {
  const auto* p = &image.pixels[(std::size_t(y) * image.width + x) * image.bytesPerPixel];
  return {p, p + image.bytesPerPixel};
}

TEST(MayaIff, TheFixtureGivesItsRawAndPackedTilesAsRedGreenBlueAlpha) {
  MayaIffReader reader;
  const auto image = reader.load(fixture("render.iff"));
  // The message is evaluated only when the assertion fails, so on success this line does not query
  // the error and the check at the end of the test makes the first query.
  ASSERT_TRUE(image) << MayaIffReader::errorText(reader.lastError()).toStdString();
  EXPECT_EQ(image->width, 8);
  EXPECT_EQ(image->height, 4);
  EXPECT_EQ(image->bytesPerPixel, 4);
  EXPECT_TRUE(image->depth.empty());
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Red grows with the column and green with the row, so a swapped or flipped tile shows up.
      // Pixel (7, 3) must be 224, 192, 128 and 64.
      const std::vector<std::uint8_t> expected{std::uint8_t(x * 32), std::uint8_t(y * 64), 0x80,
                                               std::uint8_t(x < 6 ? 0xFF : 0x40)};
      EXPECT_EQ(pixelAt(*image, x, y), expected) << x << "," << y;
    }
  }
  EXPECT_EQ(reader.lastError(), MayaIffReader::noError);
}

TEST(MayaIff, ChannelsFollowTheFlags) {
  struct Case {
    std::uint32_t flags;
    int channels;
  };
  // Bit 1 brings the three colours and bit 2 the alpha, so 3 gives four channels. With neither bit
  // the picture is still accepted, but has no pixel bytes.
  for (const Case c : {Case{1, 3}, Case{2, 1}, Case{3, 4}, Case{0, 0}}) {
    const QByteArray data(2 * 2 * c.channels, 'x');
    MayaIffReader reader;
    // Tile corners are inclusive: 0, 0 to 1, 1 covers all of a 2 x 2 picture.
    const auto image = reader.read(iffFile(iffHeader(2, 2, c.flags, 1, 0), iffTile("RGBA", 0, 0, 1, 1, data)));
    ASSERT_TRUE(image) << c.flags;
    EXPECT_EQ(image->bytesPerPixel, c.channels);
    EXPECT_EQ(image->pixels.size(), std::size_t(4 * c.channels));
  }
}

TEST(MayaIff, AChunkOfOddSizeIsFollowedByPaddingAndSkipped) {
  // Five bytes leave the chunk unaligned. A reader that stepped over just those five would take
  // the padding for the next tag.
  const QByteArray before = iffChunk("CLPZ", QByteArray(5, 'c'));
  MayaIffReader reader;
  // The file stores the channels in reverse: the bytes 3, 2, 1 are blue, green, red and come out
  // as 1, 2, 3.
  const auto image = reader.read(iffFile(iffHeader(1, 1, 1, 1, 0), iffTile("RGBA", 0, 0, 0, 0, "\x03\x02\x01"), before));
  ASSERT_TRUE(image);
  EXPECT_EQ(pixelAt(*image, 0, 0), (std::vector<std::uint8_t>{1, 2, 3}));
}

// A tile whose chunk holds exactly the raw size is raw; one byte less is packed.
TEST(MayaIff, TheTileSizeDecidesBetweenRawAndPacked) {
  const QByteArray raw("\x04\x03\x02\x01", 4);
  MayaIffReader reader;
  // The header announces compression 1, yet the four bytes equal 1 x 1 x 4 channels and are
  // therefore taken as they are, alpha first.
  auto image = reader.read(iffFile(iffHeader(1, 1, 3, 1, 1), iffTile("RGBA", 0, 0, 0, 0, raw)));
  ASSERT_TRUE(image);
  EXPECT_EQ(pixelAt(*image, 0, 0), (std::vector<std::uint8_t>{1, 2, 3, 4}));
  // 0x80 0x05 is a run of one that fills the alpha plane with 5. The last 0x80 has no byte to
  // repeat, so blue, green and red stay zero.
  image = reader.read(iffFile(iffHeader(1, 1, 3, 1, 1), iffTile("RGBA", 0, 0, 0, 0, QByteArray("\x80\x05\x80", 3))));
  ASSERT_TRUE(image);
  EXPECT_EQ(pixelAt(*image, 0, 0), (std::vector<std::uint8_t>{0, 0, 0, 5})) << "packed: the alpha plane comes first";
  // Three planes of four pixels; the run without its byte ends the last plane.
  const QByteArray packed("\x83\x0A\x83\x0B\x83", 5);
  // 0x83 repeats its byte 0x83 - 0x80 + 1 = 4 times, one whole plane. Without alpha the planes
  // come as blue 0x0A, green 0x0B and red, which stays zero.
  image = reader.read(iffFile(iffHeader(4, 1, 1, 1, 1), iffTile("RGBA", 0, 0, 3, 0, packed)));
  ASSERT_TRUE(image);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(pixelAt(*image, x, 0), (std::vector<std::uint8_t>{0, 0x0B, 0x0A}));
}

TEST(MayaIff, ControlBytesRepeatOrCopy) {
  // 300 pixels of one channel (alpha only): 0x80 repeats once, 0x00 copies
  // one byte, 0x7F copies 128; the rest stays zero.
  QByteArray plane("\x80\x07\x00\x08\x7F", 5);
  // The copied values 0 to 127 land in pixels 2 to 129, which is why pixel 129 holds 127 and pixel
  // 130 is the first one left at zero.
  for (int i = 0; i < 128; ++i) plane += char(i);
  MayaIffReader reader;
  // The tile data is 5 + 128 = 133 bytes, fewer than the 300 of a raw tile, so it is read as
  // packed.
  const auto image = reader.read(iffFile(iffHeader(300, 1, 2, 1, 1), iffTile("RGBA", 0, 0, 299, 0, plane)));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels[0], 7);
  EXPECT_EQ(image->pixels[1], 8);
  EXPECT_EQ(image->pixels[2], 0);
  EXPECT_EQ(image->pixels[129], 127);
  EXPECT_EQ(image->pixels[130], 0);
}

TEST(MayaIff, ADepthBufferTakesItsOwnTiles) {
  const QByteArray colour = iffTile("RGBA", 0, 0, 0, 1, QByteArray("\x03\x02\x01\x06\x05\x04", 6));
  const QByteArray depth = iffTile("ZBUF", 0, 0, 0, 1, be32(0x01020304) + be32(42));
  MayaIffReader reader;
  // Flag 4 announces the depth buffer. The tile count stays 1 although two tile chunks follow: the
  // depth tile is not included in it.
  const auto image = reader.read(iffFile(iffHeader(1, 2, 1 | 4, 1, 0), colour + depth));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->depth, (std::vector<std::uint32_t>{0x01020304, 42}));
  EXPECT_EQ(pixelAt(*image, 0, 1), (std::vector<std::uint8_t>{4, 5, 6}));
  // A depth tile in a file without a depth buffer is passed over.
  const auto noDepth = reader.read(iffFile(iffHeader(1, 2, 1, 1, 0), depth + colour));
  // Here the depth tile comes first, so it has to be stepped over before the colour tile can be
  // found.
  ASSERT_TRUE(noDepth);
  EXPECT_TRUE(noDepth->depth.empty());
  EXPECT_EQ(pixelAt(*noDepth, 0, 1), (std::vector<std::uint8_t>{4, 5, 6}));
  // Without its depth tile the file is short.
  EXPECT_FALSE(reader.read(iffFile(iffHeader(1, 2, 1 | 4, 1, 0), colour)));
  EXPECT_EQ(reader.lastError(), MayaIffReader::cannotRead);
}

TEST(MayaIff, BrokenFilesAreRefusedWithTheirError) {
  const QByteArray goodTile = iffTile("RGBA", 0, 0, 0, 0, "\x03\x02\x01");
  struct Case {
    const char* what;
    QByteArray file;
    int error;
  };
  const QByteArray header = iffHeader(1, 1, 1, 1, 0);
  // Each row breaks one rule. 60000 x 60000 pixels of four channels would need 14.4 billion bytes
  // from a file of a few dozen. The four corners of a tile alone take 8 bytes, so a chunk size of
  // 4 can't be right. In the last row the promised three tiles are all there, but each covers the
  // same single pixel, so a matching count is not enough.
  const Case cases[] = {
      {"empty", {}, MayaIffReader::cannotRead},
      {"first group not CIMG", iffGroup("ILBM", header + iffGroup("TBMP", goodTile)), MayaIffReader::unexpectedTag},
      {"compression 2", iffFile(iffHeader(1, 1, 1, 1, 2), goodTile), MayaIffReader::unknownCompression},
      {"no header before the end", iffGroup("CIMG", iffChunk("CLPZ", "abcd")), MayaIffReader::cannotRead},
      {"header cut short", iffGroup("CIMG", iffChunk("TBHD", be32(1))), MayaIffReader::cannotRead},
      {"zero width", iffFile(iffHeader(0, 1, 1, 1, 0), goodTile), MayaIffReader::cannotRead},
      {"too wide", iffFile(iffHeader(65537, 1, 1, 1, 0), goodTile), MayaIffReader::cannotRead},
      {"larger than the file could fill", iffFile(iffHeader(60000, 60000, 3, 1, 1), goodTile), MayaIffReader::cannotRead},
      {"tile outside the picture", iffFile(header, iffTile("RGBA", 0, 0, 1, 0, "\x03\x02\x01\x03\x02\x01")),
       MayaIffReader::cannotRead},
      {"tile corners reversed", iffFile(iffHeader(2, 1, 1, 1, 0), iffTile("RGBA", 1, 0, 0, 0, "")),
       MayaIffReader::cannotRead},
      {"tile data cut short", iffFile(header, goodTile).chopped(4), MayaIffReader::cannotRead},
      {"tile chunk below 8 bytes", iffFile(header, QByteArray("RGBA", 4) + be32(4) + be16(0) + be16(0) + be16(0) + be16(0)),
       MayaIffReader::cannotRead},
      {"other chunk among the tiles", iffFile(header, iffTile("BLUR", 0, 0, 0, 0, "")), MayaIffReader::unexpectedChunk},
      {"tiles missing", iffFile(iffHeader(1, 1, 1, 3, 0), goodTile), MayaIffReader::cannotRead},
      {"tiles covering the picture over and over", iffFile(iffHeader(1, 1, 1, 3, 0), goodTile + goodTile + goodTile),
       MayaIffReader::cannotRead},
  };
  for (const Case& c : cases) {
    MayaIffReader reader;
    EXPECT_FALSE(reader.read(c.file)) << c.what;
    // The order matters: this query returns the error and resets it, so the code can be read only
    // once after a failed read.
    EXPECT_EQ(reader.lastError(), c.error) << c.what;
    EXPECT_EQ(reader.lastError(), MayaIffReader::noError) << c.what << ": the query clears the error";
  }
}

TEST(MayaIff, AMissingFileCannotBeOpened) {
  MayaIffReader reader;
  EXPECT_FALSE(reader.load(QStringLiteral("/nonexistent/render.iff")));
  EXPECT_EQ(reader.lastError(), MayaIffReader::cannotOpen);
  EXPECT_EQ(MayaIffReader::errorText(MayaIffReader::cannotOpen), QStringLiteral("cannot open file"));
  EXPECT_EQ(MayaIffReader::errorText(6), QStringLiteral("unexpected chunk"));
  // A number beyond the known codes gives an empty text, which compares equal to a null QString.
  EXPECT_EQ(MayaIffReader::errorText(7), QString());
}

}  // namespace
