/*
 * Pins the byte layout of the socket link's frames and the way a request stream is cut back into
 * them. Encoded frames are compared as hex, or joined into one stream and fed to a reader in
 * pieces; the reader keeps a partial frame between calls and appends finished ones to the caller's
 * list. A total length out of range ends in a CWException. Integers are little-endian, and a
 * request's total counts its own 10 header bytes.
 */
#include "engine/socket/SocketFrames.h"

#include "app/CWException.h"

#include <gtest/gtest.h>

using namespace socketlink;

namespace {

std::vector<RequestFrame> feedInPieces(const QByteArray& stream, qsizetype pieceSize) {
  RequestFrameReader reader;
  std::vector<RequestFrame> frames;
  for (qsizetype at = 0; at < stream.size(); at += pieceSize) {
    reader.feed(stream.constData() + at, std::min(pieceSize, stream.size() - at), frames);
  }
  EXPECT_FALSE(reader.midFrame());
  return frames;
}

// The total sits in header bytes 6 to 9; byte 9 stays zero, so a total passed in must be below
// 16,777,216. An accepted length gives an empty string, even when the payload, as for 100,000, has
// not come yet.
QString lengthError(std::uint32_t total) {
  QByteArray header(10, '\0');
  header[6] = static_cast<char>(total & 0xFF);
  header[7] = static_cast<char>((total >> 8) & 0xFF);
  header[8] = static_cast<char>((total >> 16) & 0xFF);
  RequestFrameReader reader;
  std::vector<RequestFrame> frames;
  try {
    reader.feed(header.constData(), header.size(), frames);
  } catch (const CWException& e) {
    return e.message();
  }
  return {};
}

}  // namespace

TEST(SocketFrames, RequestFrameGoldenBytes) {
  EXPECT_EQ(encodeRequestFrame(0x04030201, 4500, "<a/>").toHex(), QByteArray("01020304" "9411" "0e000000" "3c612f3e"));
}

TEST(SocketFrames, FramesAreCutTheSameWhateverThePieceSizes) {
  const QByteArray stream = encodeRequestFrame(7, 4500, "<information/>") + encodeRequestFrame(8, 4501, QByteArray()) +
                            encodeRequestFrame(9, 65535, QByteArray(99'990, 'x'));
  // Pieces of 9, 10 and 11 bytes end just before, at and just after the end of the first 10-byte
  // header; the last size feeds all 100,034 bytes at once.
  for (const qsizetype piece : {qsizetype{1}, qsizetype{3}, qsizetype{9}, qsizetype{10}, qsizetype{11}, qsizetype{1500},
                                stream.size()}) {
    SCOPED_TRACE(piece);
    const std::vector<RequestFrame> frames = feedInPieces(stream, piece);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].headerValue, 7u);
    EXPECT_EQ(frames[0].dataPort, 4500);
    EXPECT_EQ(frames[0].payload, "<information/>");
    EXPECT_EQ(frames[1].dataPort, 4501);
    EXPECT_TRUE(frames[1].payload.isEmpty());
    EXPECT_EQ(frames[2].dataPort, 65535);
    EXPECT_EQ(frames[2].payload.size(), 99'990);
  }
}

TEST(SocketFrames, LengthsOutsideTenToOneHundredThousandAreRefused) {
  EXPECT_EQ(lengthError(9), "XML input length wrong 9");
  EXPECT_EQ(lengthError(0), "XML input length wrong 0");
  EXPECT_EQ(lengthError(100'001), "XML input length wrong 100001");
  EXPECT_EQ(lengthError(10), QString());
  EXPECT_EQ(lengthError(100'000), QString());
}

TEST(SocketFrames, FramesBeforeABadLengthAreHandedOver) {
  QByteArray stream = encodeRequestFrame(1, 2, "<a/>");
  stream += QByteArray::fromHex("00000000010021a10100");  // total 106,785
  RequestFrameReader reader;
  std::vector<RequestFrame> frames;
  EXPECT_THROW(reader.feed(stream.constData(), stream.size(), frames), CWException);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].payload, "<a/>");
}

TEST(SocketFrames, ReplyHeaderGoldenBytes) {
  EXPECT_EQ(encodeReplyHeader(0x0102030405060708ull, 3, "a.pdf").toHex(),
            QByteArray("0807060504030201" "03000000" "0500" "612e706466"));
  EXPECT_EQ(encodeReplyHeader(57, errorStatus, {}).toHex(), QByteArray("3900000000000000" "01000000" "0000"));
  // The text's length field has two bytes, so 70,000 characters are cut to 65,535 behind the 14
  // fixed bytes (8 length, 4 status, 2 text length).
  EXPECT_EQ(encodeReplyHeader(0, 4, QByteArray(70'000, 'n')).size(), 14 + 65'535);
}

TEST(SocketFrames, ErrorReplyEscapesTheMessage) {
  EXPECT_EQ(errorReplyXml(100, QStringLiteral("a<b & \"c\"")),
            QStringLiteral("<comdll><error code=\"100\">a&lt;b &amp; &quot;c&quot;</error></comdll>"));
}
