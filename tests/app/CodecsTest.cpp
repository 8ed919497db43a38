/*
 * Checks the MD5 and CRC hash, Base64, GUID and memory stream code against results that do not
 * come from the code itself: published test vectors, the md5sum program, zlib and Qt's own Base64.
 * Round trips and deliberately bad input cover the rest. The hash takes data in pieces through
 * update, and final closes the digest, while the CRC can be read before and after that. Random
 * content is made from fixed seeds.
 */
#include "app/cipher/Base64.h"
#include "app/Guid.h"
#include "app/cipher/Md5Crc.h"
#include "app/bytes/MemoryStream.h"

#include "support/TestSupport.h"

#include "support/ChildProcess.h"
#include <QRandomGenerator>

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

using testsupport::randomBytes;

// The digest is the first 32 characters of md5sum's output, before the file name. It is put in
// upper case to match md5ToHex.
QString md5sumOf(const QString& path) {
  return QString::fromLatin1(testsupport::runProgram(QStringLiteral("md5sum"), {path}).output.left(32)).toUpper();
}

}  // namespace

TEST(Md5Crc, RfcVectorsAndEmptyText) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  for (const auto& [text, digest] : vectors) EXPECT_EQ(md5OfBytes(text), QString::fromLatin1(digest)) << text;
  // An object that was given no data, or a null pointer with length 0, must still produce the
  // digest of the empty text.
  Md5Crc empty;
  EXPECT_EQ(empty.crc(), 0u);
  empty.update(nullptr, 0);
  EXPECT_EQ(md5ToHex(empty.final()), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
}

TEST(Md5Crc, FilesInChunksEqualMd5sumAndZlib) {
  testsupport::ProgramFolder folder;
  constexpr qsizetype chunk = 64000;
  // The chunk of 64000 bytes is exactly 1000 MD5 blocks of 64. The sizes cover no data, a lone
  // byte, whole chunks, and a tail of 17 bytes that leaves a block partly filled.
  for (const qsizetype size : {qsizetype{0}, qsizetype{1}, chunk, 2 * chunk, 3 * chunk + 17}) {
    const QByteArray content = randomBytes(size, static_cast<quint32>(size + 1));
    const QString path = folder.file(QStringLiteral("f%1.bin").arg(size));
    testsupport::writeFile(path, content);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Md5Crc hash;
    while (!file.atEnd()) hash.update(file.read(chunk));
    const auto zlibCrc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(content.constData()), static_cast<uInt>(content.size())));
    EXPECT_EQ(hash.crc(), zlibCrc) << size;
    EXPECT_EQ(md5ToHex(hash.final()), md5sumOf(path)) << size;
    EXPECT_EQ(hash.crc(), zlibCrc) << "the padding leaves the CRC alone";
  }
}

TEST(Md5Crc, AnyChunkingGivesTheSameResult) {
  const QByteArray content = randomBytes(5000, 7);
  Md5Crc whole;
  whole.update(content);
  const std::uint32_t crc = whole.crc();
  const Md5Digest digest = whole.final();
  // MD5 works on blocks of 64 bytes, so steps of 63, 64 and 65 end just before, on and just after
  // a block's edge. A step of 4999 leaves a last piece of one byte.
  for (const qsizetype step : {1, 3, 55, 56, 63, 64, 65, 127, 4999}) {
    Md5Crc pieces;
    for (qsizetype at = 0; at < content.size(); at += step)
      pieces.update(QByteArrayView(content).sliced(at, std::min(step, content.size() - at)));
    EXPECT_EQ(pieces.crc(), crc) << step;
    EXPECT_EQ(pieces.final(), digest) << step;
  }
}

TEST(Md5Crc, HexTextRoundTripsAndRejectsOtherText) {
  const Md5Digest digest = [] {
    Md5Crc h;
    h.update(QByteArrayView("abc"));
    return h.final();
  }();
  EXPECT_EQ(hexToMd5(QStringLiteral("900150983cd24fb0d6963f7d28e17f72")), digest);
  EXPECT_EQ(hexToMd5(md5ToHex(digest)), digest);
  // These are one digit short, a letter beyond F, a trailing space, and no text at all.
  for (const char* bad : {"900150983CD24FB0D6963F7D28E17F7", "900150983CD24FB0D6963F7D28E17F7G",
                          "900150983CD24FB0D6963F7D28E17F72 ", ""}) {
    EXPECT_FALSE(hexToMd5(QString::fromLatin1(bad))) << bad;
  }
}

TEST(Base64, EncodesRfcVectorsWithPaddingAndNoLineBreaks) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, text] : vectors) {
    EXPECT_EQ(base64::encode(QByteArrayView(plain)), QByteArray(text));
    EXPECT_EQ(base64::decodeExact(QByteArray(text)), QByteArray(plain));
  }
  const QByteArray big = randomBytes(10000, 3);
  EXPECT_EQ(base64::encode(big), big.toBase64());
  EXPECT_FALSE(base64::encode(big).contains('\n'));
  // The wide form encodes the UTF-16 bytes with the low byte first: 41 00 for A and AC 20 for the
  // euro sign, four bytes in all.
  EXPECT_EQ(base64::encodeWide(QStringLiteral("A\u20AC")), QByteArray("QQCsIA=="));
}

TEST(Base64, DecodesWholeGroupsAndSkipsWhitespace) {
  // Unlike decodeExact, decode gives three bytes for a padded group and leaves zeros where the
  // padding stood, so callers must know the true length. The explicit 3 keeps those zeros in the
  // expected value.
  EXPECT_EQ(base64::decode("QQ=="), QByteArray("A\0\0", 3));
  EXPECT_EQ(base64::decode(" Zm9v\r\nYm\tFy \x0b"), QByteArray("foobar"));
  const QByteArray big = randomBytes(3000, 9);
  QByteArray text = big.toBase64();
  // Breaks go in from the end, so an insertion does not shift the places still to come. The 3000
  // bytes are a multiple of three, so decode adds no zeros.
  for (qsizetype at = text.size() - 76; at > 0; at -= 76) text.insert(at, "\r\n");
  EXPECT_EQ(base64::decode(text), big);
  // A last group cut short is read as if padded.
  EXPECT_EQ(base64::decodeExact("Zm9vYg"), QByteArray("foob"));
  // Only the low byte of each character counts.
  EXPECT_EQ(base64::decodeWide(QStringLiteral("\u015Am9v")), QByteArray("foo"));
}

TEST(CGuid, TextFormsAndLayout) {
  CGuid guid;
  EXPECT_TRUE(guid.isNull());
  ASSERT_TRUE(guid.parse(u"{00112233-4455-6677-8899-AABBCCDDEEFF}"));
  // The first three groups are stored with their low byte first, so 00112233 becomes 33 22 11 00.
  // The last eight bytes keep the order of the text.
  const CGuid::Bytes windowsLayout = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                                      0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
  EXPECT_EQ(guid.bytes(), windowsLayout);
  EXPECT_EQ(guid.toString(), QStringLiteral("00112233-4455-6677-8899-aabbccddeeff"));
  EXPECT_EQ(CGuid::fromString(u"00112233-4455-6677-8899-aabbccddeeff"), guid);

  // One digit too few, a letter beyond f, a dash in the wrong place, and no text. A failed parse
  // must leave the GUID null.
  for (const char16_t* bad : {u"00112233-4455-6677-8899-aabbccddeef", u"00112233-4455-6677-8899-aabbccddeefg",
                              u"001122334-455-6677-8899-aabbccddeeff", u""}) {
    CGuid parsed;
    EXPECT_FALSE(parsed.parse(bad));
    EXPECT_TRUE(parsed.isNull());
  }
  // The braces that parse accepts are refused by assignString.
  EXPECT_FALSE(CGuid().assignString(u"{00112233-4455-6677-8899-aabbccddeeff}"));

  const CGuid a = CGuid::create(), b = CGuid::create();
  EXPECT_FALSE(a.isNull());
  EXPECT_NE(a, b);
  EXPECT_EQ(CGuid::fromString(a.toString()), a);
}

TEST(CMemoryStream, ReadsSeeksAndRefusesUnknownOrigins) {
  const QByteArray bytes("0123456789");
  CMemoryStream stream;
  stream.attach(bytes);
  char buffer[16];
  EXPECT_EQ(stream.read(buffer, 4), 4u);
  EXPECT_EQ(QByteArray(buffer, 4), QByteArray("0123"));
  std::uint64_t position = 0;
  // Origin 2 counts from the end, so -2 in ten bytes gives position 8 and the next read gets just
  // two bytes.
  EXPECT_TRUE(stream.seek(-2, 2, &position));
  EXPECT_EQ(position, 8u);
  EXPECT_EQ(stream.read(buffer, 16), 2u);
  EXPECT_EQ(stream.read(buffer, 16), 0u);
  // Origin 3 does not exist. The refused seek leaves the position at 10, where the last read
  // ended.
  EXPECT_FALSE(stream.seek(0, 3));
  EXPECT_EQ(stream.position(), 10u);
  // Seeking past the end succeeds, but reads there give 0 bytes and the size stays 10.
  EXPECT_TRUE(stream.seek(100, 1));
  EXPECT_EQ(stream.read(buffer, 16), 0u);
  EXPECT_EQ(stream.size(), 10u);
}
