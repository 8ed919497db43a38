// Photoshop's layer data read from blocks built byte by byte in either byte
// order: the header checks, blocks skipped and checked, layer records, the
// channel that becomes the alpha of a picture (clipped to it), and damaged
// blocks refused with their messages.
#include "convert/image/PsdDataBlock.h"

#include "app/CWException.h"
#include "convert/image/ImageBytes.h"
#include "convert/image/PackBits.h"

#include <gtest/gtest.h>

namespace {

using image::ArgbBitmap;
using image::CPsdDataBlock;
using namespace imagetest;

// Id -1 is the layer's transparency, -2 its user mask, and 0 and above are colour channels. The
// data comes from BlockWriter's raw() or packed(), which put the code in front.
struct Channel {
  std::int16_t id;
  QByteArray data;  // with its compression code
};

// Bottom and right are exclusive: top 1 and bottom 3 make two rows. The mask has a rectangle of
// its own, which may be larger than the layer or start at negative positions, and is written only
// when `withMask` is set.
struct Layer {
  std::int32_t top = 0, left = 0, bottom = 0, right = 0;
  std::vector<Channel> channels;
  QByteArray name = "Layer 1";
  bool withMask = false;
  std::int32_t maskTop = 0, maskLeft = 0, maskBottom = 0, maskRight = 0;
  QByteArray blendSignature = "8BIM";
};

// Builds the layer data in the byte order chosen at construction. Numbers and four-character tags
// go through n16, n32 and tag, so one test body can serve both orders.
class BlockWriter {
 public:
  explicit BlockWriter(bool bigEndian) : big_(bigEndian) {}
  QByteArray n16(std::uint16_t v) const { return big_ ? be16(v) : le16(v); }
  QByteArray n32(std::uint32_t v) const { return big_ ? be32(v) : le32(v); }
  // Four characters as the block's byte order stores them.
  QByteArray tag(const char* text) const {
    QByteArray t(text, 4);
    // In little-endian data a tag is a number with its bytes turned round, so "Layr" is stored as
    // "ryaL".
    if (!big_) std::reverse(t.begin(), t.end());
    return t;
  }
  QByteArray raw(const QByteArray& rows) const { return n16(0) + rows; }
  // The lengths of all rows come before the first row's data, hence the two passes. A row must
  // stay below 65536 bytes to fit its 16-bit length.
  QByteArray packed(const std::vector<QByteArray>& packedRows) const {
    QByteArray out = n16(1);
    for (const QByteArray& row : packedRows) out += n16(std::uint16_t(row.size()));
    for (const QByteArray& row : packedRows) out += row;
    return out;
  }

  // `count` is passed apart from the list, so that a test can write -1 for a single layer. Records
  // and channel data are gathered separately, because all records have to precede the first
  // channel's bytes.
  QByteArray layerInformation(const std::vector<Layer>& layers, std::int16_t count) const {
    QByteArray records;
    QByteArray channelData;
    for (const Layer& layer : layers) {
      records += n32(layer.top) + n32(layer.left) + n32(layer.bottom) + n32(layer.right);
      records += n16(std::uint16_t(layer.channels.size()));
      // The stored size includes the two bytes of the compression code, since `data` begins with
      // them.
      for (const Channel& c : layer.channels) records += n16(std::uint16_t(c.id)) + n32(std::uint32_t(c.data.size()));
      records += tag(layer.blendSignature.constData()) + tag("norm") + QByteArray("\xFF\x00\x00\x00", 4);
      QByteArray extra;
      if (layer.withMask) {
        // 20 is the size of what follows: four edges of 4 bytes and 4 more bytes. Without a mask a
        // size of zero takes its place.
        extra += n32(20) + n32(layer.maskTop) + n32(layer.maskLeft) + n32(layer.maskBottom) + n32(layer.maskRight) +
                 QByteArray("\x00\x00\x00\x00", 4);
      } else {
        extra += n32(0);
      }
      // The zero is the length of the empty blending ranges. The name follows behind a length
      // byte, and the format pads the two together to a multiple of four. "Layer 1" takes 8 bytes
      // and "Background " 12, so no padding is written; a name of another length would need it.
      extra += n32(0) + char(layer.name.size()) + layer.name;
      records += n32(std::uint32_t(extra.size())) + extra;
      for (const Channel& c : layer.channels) channelData += c.data;
    }
    return n16(std::uint16_t(count)) + records + channelData;
  }

  QByteArray block(const char* key, const QByteArray& data, const char* signature = "8BIM") const {
    // The size field holds the data without its padding: "abcde" is written with size 5 and then
    // filled up with three zero bytes.
    QByteArray out = tag(signature) + tag(key) + n32(std::uint32_t(data.size())) + data;
    while (out.size() % 4) out += '\0';
    return out;
  }

  static QByteArray document(const QByteArray& blocks) {
    // The 36 bytes are the 35 characters and the literal's closing zero.
    return QByteArray("Adobe Photoshop Document Data Block", 36) + blocks;
  }

 private:
  bool big_;
};

// A 2 x 2 layer at (1, 1) whose transparency is run-length packed.
Layer transparentLayer(const BlockWriter& w) {
  Layer layer;
  layer.top = 1, layer.left = 1, layer.bottom = 3, layer.right = 3;
  // In the first packed row 0xFF repeats 0x10 twice; in the second each 0x00 copies one byte, 0x20
  // and then 0x30. The alpha of the layer is therefore 10 10 over 20 30 in hexadecimal.
  layer.channels = {{0, w.raw("\x11\x22\x33\x44")}, {-1, w.packed({QByteArray("\xFF\x10", 2), QByteArray("\x00\x20\x00\x30", 4)})}};
  return layer;
}

std::vector<int> alphaOf(const ArgbBitmap& bitmap) {
  std::vector<int> alpha;
  for (int y = 0; y < bitmap.height(); ++y) {
    for (int x = 0; x < bitmap.width(); ++x) alpha.push_back(bitmap.pixel(x, y)[ArgbBitmap::alphaByte]);
  }
  return alpha;
}

// Returns the message of the exception that parse() throws, or an empty string when it throws
// none, so a damaged block that gets accepted fails the comparison with its expected message.
QString parseError(const QByteArray& data) {
  CPsdDataBlock block(data);
  try {
    block.parse();
  } catch (const CWException& e) {
    EXPECT_TRUE(e.failNow());
    return e.message();
  }
  return {};
}

TEST(PsdDataBlock, EitherByteOrderGivesTheTransparencyAsAlphaInsideTheLayer) {
  for (const bool big : {true, false}) {
    const BlockWriter w(big);
    const QByteArray data = BlockWriter::document(w.block("Layr", w.layerInformation({transparentLayer(w)}, 1)));
    CPsdDataBlock block(data);
    ASSERT_NO_THROW(block.parse()) << big;
    EXPECT_TRUE(block.hasChannel(-1));
    EXPECT_FALSE(block.hasChannel(-2));
    ArgbBitmap bitmap(4, 3);
    for (int y = 0; y < 3; ++y) {
      // Starting from 0x77 shows that the pixels outside the layer are really set to zero and not
      // just left alone.
      for (int x = 0; x < 4; ++x) bitmap.pixel(x, y)[ArgbBitmap::alphaByte] = 0x77;
    }
    ASSERT_TRUE(block.applyChannelAsAlpha(-1, bitmap)) << block.errorText().toStdString();
    EXPECT_EQ(alphaOf(bitmap), (std::vector<int>{0, 0, 0, 0,  //
                                                 0, 0x10, 0x10, 0,  //
                                                 0, 0x20, 0x30, 0}))
        << big;
  }
}

TEST(PsdDataBlock, BlocksOfOtherKeysAreSkippedWhole) {
  const BlockWriter w(true);
  // The first block has a size that needs padding and the last one is empty, so both ways of
  // losing the start of the next block are covered.
  const QByteArray data = BlockWriter::document(w.block("Patt", "abcde") + w.block("Layr", w.layerInformation({transparentLayer(w)}, 1)) +
                                            w.block("Txt2", ""));
  CPsdDataBlock block(data);
  ASSERT_NO_THROW(block.parse());
  ASSERT_EQ(block.blocks().size(), 3u);
  EXPECT_EQ(block.blocks()[0]->kind(), image::CPsdBlock::otherBlock);
  EXPECT_TRUE(block.hasChannel(-1));
}

TEST(PsdDataBlock, ALayerCountOfMinusOneIsOneLayer) {
  const BlockWriter w(false);
  const QByteArray data = BlockWriter::document(w.block("Layr", w.layerInformation({transparentLayer(w)}, -1)));
  CPsdDataBlock block(data);
  ASSERT_NO_THROW(block.parse());
  // The cast is valid only because the single block written here has the key "Layr".
  const auto& layers = static_cast<const image::CPsdLayerBlock&>(*block.blocks()[0]).layers();
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(layers[0].name, QByteArray("Layer 1"));
}

// Records first, then the channel data of every layer in order; the search
// prefers the lowest layer above one named "background ".
TEST(PsdDataBlock, SeveralLayersKeepTheirOwnChannelData) {
  const BlockWriter w(true);
  Layer top;
  top.top = 0, top.left = 0, top.bottom = 1, top.right = 2;
  top.channels = {{-1, w.raw("\x01\x02")}};
  Layer middle = top;
  middle.channels = {{-1, w.raw("\x03\x04")}, {0, w.raw("\x09\x09")}};
  Layer background = top;
  background.name = "Background ";
  background.channels = {{-1, w.raw("\x05\x06")}};
  Layer below = top;
  below.channels = {{-1, w.raw("\x07\x08")}};
  // Every -1 channel takes 4 bytes, its code and two values, so the data of `background` starts 4
  // bytes into the channel data, after that of `below`. A reader that started each layer at the
  // front would give 7 and 8.
  const QByteArray data = BlockWriter::document(w.block("Layr", w.layerInformation({below, background, middle, top}, 4)));
  CPsdDataBlock block(data);
  ASSERT_NO_THROW(block.parse());
  ArgbBitmap bitmap(2, 1);
  ASSERT_TRUE(block.applyChannelAsAlpha(-1, bitmap));
  // 5 and 6 are the values of the layer named "Background " itself, not of the layers written
  // before or after it.
  EXPECT_EQ(alphaOf(bitmap), (std::vector<int>{5, 6}));
}

TEST(PsdDataBlock, TheUserMaskCoversTheMaskRectangleAndIsClippedToThePicture) {
  const BlockWriter w(true);
  Layer layer = transparentLayer(w);
  layer.withMask = true;
  layer.maskTop = -1, layer.maskLeft = -1, layer.maskBottom = 2, layer.maskRight = 4;
  // The mask is 3 rows of 5. 0xFC repeats its byte five times and 0x04 copies five bytes, so the
  // rows are five 1s, five 2s and 0x0A to 0x0E.
  layer.channels.push_back({-2, w.packed({QByteArray("\xFC\x01", 2), QByteArray("\xFC\x02", 2), QByteArray("\x04\x0A\x0B\x0C\x0D\x0E", 6)})});
  const QByteArray data = BlockWriter::document(w.block("Layr", w.layerInformation({layer}, 1)));
  CPsdDataBlock block(data);
  ASSERT_NO_THROW(block.parse());
  EXPECT_TRUE(block.hasChannel(-2));
  ArgbBitmap bitmap(3, 2);
  ASSERT_TRUE(block.applyChannelAsAlpha(-2, bitmap));
  // The mask starts at (-1, -1), so its first row and first column fall outside the picture. Row 0
  // shows the 2s, and row 1 starts with the mask's second value, 0x0B.
  EXPECT_EQ(alphaOf(bitmap), (std::vector<int>{2, 2, 2, 0x0B, 0x0C, 0x0D}));
}

TEST(PsdDataBlock, DamagedBlocksAreRefusedWithTheirMessages) {
  const BlockWriter w(true);
  const QByteArray layers = w.layerInformation({transparentLayer(w)}, 1);
  Layer wrongBlend = transparentLayer(w);
  wrongBlend.blendSignature = "8BIX";
  QByteArray lengthPastEnd = BlockWriter::document(w.block("Layr", layers));
  // The size field of the first block lies behind the 36-byte header, the signature and the key:
  // 36 + 4 + 4 = 44.
  lengthPastEnd.replace(44, 4, be32(0x7FFFFFFF));
  struct Case {
    const char* what;
    QByteArray data;
    const char* message;
  };
  // The first signature is reported as a little-endian number, so "8BIX" reads 58494238; once the
  // first block has settled the order as big-endian, "MIB8" reads 4d494238 and is refused. The
  // last two messages give position and length. A DWORD at 6 would need 10 bytes of 8. The full
  // layer data has 82 bytes; cut to 79, it ends before the second channel, whose bytes after the
  // code start at 72, is complete.
  const Case cases[] = {
      {"too short", QByteArray("Adobe"), "Block is too short to be 953c type, len 5"},
      {"wrong start", QByteArray(40, 'x'), "Illegal block start"},
      {"unknown first signature", BlockWriter::document(w.block("Layr", layers, "8BIX")), "Illegal signature 58494238"},
      {"second signature differs", BlockWriter::document(w.block("Patt", "") + w.block("Layr", layers, "MIB8")),
       "Illegal signature 4d494238"},
      {"length past the end", lengthPastEnd, "Illegal length in block 2147483647"},
      {"wrong blend mode signature", BlockWriter::document(w.block("Layr", w.layerInformation({wrongBlend}, 1))),
       "Illegal blend mode signature 38424958"},
      {"record cut short", BlockWriter::document(w.block("Layr", be16(1) + be32(0) + be16(0))), "Error reading DWORD 6 8"},
      {"channel data missing", BlockWriter::document(w.block("Layr", layers.chopped(3))), "Error reading byte 72 79"},
  };
  for (const Case& c : cases) EXPECT_EQ(parseError(c.data), QString::fromLatin1(c.message)) << c.what;
}

TEST(PsdDataBlock, ChannelDataThatDoesNotHoldItsRowsFailsTheAlphaWithTheReadersText) {
  const BlockWriter w(true);
  Layer layer = transparentLayer(w);
  // The rows claim 200 and 2 bytes where only two follow. The size in the layer record still
  // matches the data, so parse() succeeds and the damage shows only when the channel is unpacked.
  layer.channels[1].data = w.n16(1) + w.n16(200) + w.n16(2) + "\xFF\x10";  // a row count past the data
  const QByteArray data = BlockWriter::document(w.block("Layr", w.layerInformation({layer}, 1)));
  CPsdDataBlock block(data);
  ASSERT_NO_THROW(block.parse());
  ArgbBitmap bitmap(4, 3);
  EXPECT_FALSE(block.applyChannelAsAlpha(-1, bitmap));
  // The text is compared letter by letter, so this spelling must stay the same as the reader's.
  EXPECT_EQ(block.errorText(), QStringLiteral("Error decomprerssinhg alpha channel"));
  EXPECT_FALSE(block.applyChannelAsAlpha(-2, bitmap)) << "the error text stays";
}

TEST(PackBits, HeadersCopyRepeatAndSkipAndTheWindowKeepsItsPart) {
  std::uint8_t out[9] = {};
  // 2 literals, -128 skipped, a run of 3, 3 literals; one byte short.
  const QByteArray input("\x01\x0A\x0B\x80\xFE\x0C\x02\x0D\x0E\x0F", 10);
  // The headers yield 2 + 3 + 3 = 8 of the 9 bytes asked for. The call fails, but what was
  // unpacked stays in the buffer and the ninth byte remains zero.
  EXPECT_FALSE(image::unpackBits(input, 9, 0, out, 9)) << "the input ran out";
  EXPECT_EQ(std::vector<std::uint8_t>(out, out + 9), (std::vector<std::uint8_t>{10, 11, 12, 12, 12, 13, 14, 15, 0}));
  std::uint8_t window[3] = {};
  // A row of 6 is unpacked, of which 3 bytes from position 2 are kept: exactly the run of 12s. The
  // row ends inside the last group of literals, and that still counts as success.
  EXPECT_TRUE(image::unpackBits(input, 6, 2, window, 3));
  EXPECT_EQ(std::vector<std::uint8_t>(window, window + 3), (std::vector<std::uint8_t>{12, 12, 12}));
}

}  // namespace
