/*
 * Tests the Blowfish cipher against published vectors, and the password storage built on it:
 * encoding, decoding, the fallback to a plain setting and the reading of a key file. A stored
 * value is Base64 of a 4-byte length followed by that many ciphered bytes. The password functions
 * share one key set by setPasswordKey(), so a test that changes it must put the default back for
 * those that follow.
 */
#include "app/cipher/Base64.h"
#include "app/cipher/BlowFish.h"
#include "app/cipher/PasswordCipher.h"

#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

std::uint64_t hex64(const char* text) { return std::stoull(text, nullptr, 16); }

QByteArray bytesOf(const char* hex) { return QByteArray::fromHex(hex); }

// Restores the key in its destructor, so it also happens when a failed assertion or an exception
// leaves the test early.
struct KeyReset {
  ~KeyReset() { setPasswordKey(PasswordCipher::defaultKey()); }
};

}  // namespace

// Schneier's published ECB vectors.
TEST(CBlowFish, MatchesPublishedEcbVectors) {
  const char* vectors[][3] = {
      {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
      {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
      {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
      {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
      {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
      {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
      {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
  };
  for (const auto& [key, plain, cipher] : vectors) {
    const CBlowFish bf(bytesOf(key));
    // A block is handled as two 32-bit halves, the high one first: 0123456789ABCDEF becomes left
    // 01234567 and right 89ABCDEF. The cast drops the high half for the right one.
    std::uint32_t left = static_cast<std::uint32_t>(hex64(plain) >> 32),
                  right = static_cast<std::uint32_t>(hex64(plain));
    bf.encryptBlock(left, right);
    EXPECT_EQ((std::uint64_t{left} << 32) | right, hex64(cipher)) << key;
    bf.decryptBlock(left, right);
    EXPECT_EQ((std::uint64_t{left} << 32) | right, hex64(plain)) << key;
  }
}

TEST(CBlowFish, VariableKeyLengthsAndChainingModes) {
  const QByteArray longKey = bytesOf("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677");
  const std::pair<int, const char*> keyed[] = {
      {1, "F9AD597C49DB005E"}, {2, "E91D21C1D961A6D6"}, {8, "E87A244E2CC85E82"}, {24, "05044B62FA52D080"}};
  // Each key is a prefix of the same long key, so only the length differs between the cases.
  for (const auto& [length, cipher] : keyed) {
    QByteArray block = bytesOf("FEDCBA9876543210");
    CBlowFish(longKey.left(length)).encrypt(reinterpret_cast<std::uint8_t*>(block.data()), 8);
    EXPECT_EQ(block.toHex().toUpper(), QByteArray(cipher)) << length;
  }

  // Schneier's CBC and CFB-64 vectors: "7654321 Now is the time for " with its terminator.
  const CBlowFish chained(bytesOf("0123456789ABCDEFF0E1D2C3B4A59687"), hex64("FEDCBA9876543210"));
  // The 28 characters and their terminator make 29 bytes; three more zeros fill up to 32, since
  // the buffer length must be a multiple of the 8-byte block.
  QByteArray plain("7654321 Now is the time for ", 29);
  plain.append(3, '\0');
  QByteArray out(32, '\0');
  const auto* in = reinterpret_cast<const std::uint8_t*>(plain.constData());
  auto* o = reinterpret_cast<std::uint8_t*>(out.data());
  chained.encrypt(in, o, 32, CBlowFish::CBC);
  EXPECT_EQ(out.toHex().toUpper(), QByteArray("6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC"));
  chained.decrypt(o, 32, CBlowFish::CBC);
  EXPECT_EQ(out, plain);
  // The same object serves all four calls and must begin each one from its initial vector. If the
  // chain carried over from the CBC calls, this result would not match.
  chained.encrypt(in, o, 32, CBlowFish::CFB);
  // The published CFB result covers the 29 bytes of the message; the last three come from the
  // padding and are left out.
  EXPECT_EQ(out.left(29).toHex().toUpper(), QByteArray("E73214A2822139CAF26ECF6D2EB9E76E3DA3DE04D1517200519D57A6C3"));
  chained.decrypt(o, 32, CBlowFish::CFB);
  EXPECT_EQ(out, plain);
}

TEST(CBlowFish, EcbHasNoChainingAndBadLengthsChangeNothing) {
  const CBlowFish bf(PasswordCipher::defaultKey());
  QByteArray twice = bytesOf(
      "0011223344556677"
      "0011223344556677");
  bf.encrypt(reinterpret_cast<std::uint8_t*>(twice.data()), 16);
  // Without a mode argument equal blocks give equal output, which a chaining mode would not do.
  EXPECT_EQ(twice.left(8), twice.mid(8));

  QByteArray twelve(12, 'x');
  try {
    bf.encrypt(reinterpret_cast<std::uint8_t*>(twelve.data()), 12);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Incorrect buffer length");
  }
  // The length is checked before any block is touched, so a refused buffer is not left half
  // ciphered.
  EXPECT_EQ(twelve, QByteArray(12, 'x'));
  EXPECT_THROW(bf.decrypt(reinterpret_cast<std::uint8_t*>(twelve.data()), 0), std::invalid_argument);
  EXPECT_THROW(CBlowFish{QByteArray()}, std::invalid_argument);
}

TEST(PasswordCipher, StoredValuesRoundTripWithTheirLengthField) {
  const std::pair<QString, std::uint32_t> cases[] = {
      {QString(), 8},
      {QStringLiteral("abc"), 8},
      {QStringLiteral("abcd"), 16},
      {QStringLiteral("s3cret password"), 32},
      {QStringLiteral("\u041F\u0430\u0440\u043E\u043B\u044C \u5BC6\u7801 \U0001F511"), 32},
  };
  // The lengths fit two bytes per UTF-16 unit plus a two-byte terminator, rounded up to 8: "abc"
  // takes 6 + 2 = 8, while "abcd" takes 8 + 2 = 10 and so 16.
  for (const auto& [password, length] : cases) {
    const QString stored = encodePassword(password);
    const QByteArray raw = base64::decodeExact(stored.toLatin1());
    ASSERT_EQ(raw.size(), 4 + qsizetype(length)) << password.toStdString();
    EXPECT_EQ(raw.left(4), QByteArray(reinterpret_cast<const char*>(&length), 4));
    EXPECT_EQ(decodePassword(stored), password);
  }
}

TEST(PasswordCipher, ValuesOfTheOriginalSchemeDecode) {
  // Written with the built-in key by an independent Blowfish implementation.
  EXPECT_EQ(decodePassword(QStringLiteral("GAJFTV+4iHwJzjalRdJKgzrMel5FqzXxETufkk==")), QStringLiteral("Secret-42"));
  EXPECT_EQ(decodePassword(QStringLiteral("EABSUL90m+PKOcC3lKP2iiN3rMU=")), QStringLiteral("Gr\u00F6\u00DFe\u20AC"));
  EXPECT_EQ(encodePassword(QString()), QStringLiteral("CAAAAKDtYhVMGTa2"));
}

TEST(PasswordCipher, HostileLengthFieldsAreRefused) {
  const QByteArray body = base64::decodeExact(encodePassword(QStringLiteral("abcd")).toLatin1()).mid(4);
  // Puts a chosen length in front of an otherwise valid body. The body of "abcd" has 16 bytes, so
  // 0 is empty, 12 is no multiple of 8 and 24 asks for more than is there. 0xFFFFFFF8 is a
  // multiple of 8, so only a size check that does not wrap around can refuse it.
  auto withLength = [&](std::uint32_t n, const QByteArray& rest) {
    QByteArray raw(reinterpret_cast<const char*>(&n), 4);
    return QString::fromLatin1(base64::encode(raw + rest));
  };
  EXPECT_FALSE(decodePassword(withLength(0, body)));
  EXPECT_FALSE(decodePassword(withLength(12, body)));
  EXPECT_FALSE(decodePassword(withLength(24, body)));           // more than follows
  EXPECT_FALSE(decodePassword(withLength(0xFFFFFFF8u, body)));  // would overflow
  EXPECT_FALSE(decodePassword(QStringLiteral("AAA")));
  EXPECT_FALSE(decodePassword(QString()));
}

TEST(PasswordCipher, KeySettingAndPlainFallback) {
  KeyReset reset;
  const QString withDefault = encodePassword(QStringLiteral("pw"));
  setPasswordKey("another key");
  const QString withOther = encodePassword(QStringLiteral("pw"));
  EXPECT_NE(withOther, withDefault);
  EXPECT_EQ(decodePassword(withOther), QStringLiteral("pw"));
  setPasswordKey(PasswordCipher::defaultKey());
  // A value can be read only under the key it was written with, so the first one is decoded after
  // the default key is back.
  EXPECT_EQ(decodePassword(withDefault), QStringLiteral("pw"));

  EXPECT_EQ(passwordFromSettings(withDefault, QStringLiteral("old")), QStringLiteral("pw"));
  EXPECT_EQ(passwordFromSettings(QString(), QStringLiteral("old")), QStringLiteral("old"));
  // The plain setting is used when the ciphered one is empty or does not decode. Four Base64
  // characters hold at most three bytes, fewer than the length field needs.
  EXPECT_EQ(passwordFromSettings(QStringLiteral("AAAA"), QStringLiteral("old")), QStringLiteral("old"));
}

// The key lives in a file of its own only when no one else can read or swap it.
TEST(PasswordCipher, KeyFileIsUsedOnlyWhenItIsPrivate) {
  testsupport::ProgramFolder folder;
  const QString keyFile = folder.file(QStringLiteral("passwordkey"));
  testsupport::writeFile(keyFile, "kept apart\n");
  // The assertion returns only from this lambda: a failed chmod is reported, but the test goes on.
  const auto setMode = [&](mode_t mode) { ASSERT_EQ(::chmod(QFile::encodeName(keyFile).constData(), mode), 0); };
  setMode(0600);
  QString error;
  // The line end that an editor or echo leaves behind is not part of the key.
  EXPECT_EQ(readPasswordKeyFile(keyFile, &error), QByteArray("kept apart"));

  setMode(0644);
  EXPECT_FALSE(readPasswordKeyFile(keyFile, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("chmod 600")));

  // Made private again before the link is tried, so that the link alone is the reason for the
  // refusal.
  setMode(0600);
  const QString link = folder.file(QStringLiteral("link"));
  ASSERT_TRUE(QFile::link(keyFile, link));
  EXPECT_FALSE(readPasswordKeyFile(link, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("symbolic link")));

  // One byte more than the 56 bytes (448 bits) that a Blowfish key may have.
  testsupport::writeFile(keyFile, QByteArray(57, 'k'));
  EXPECT_FALSE(readPasswordKeyFile(keyFile, &error));
  EXPECT_FALSE(readPasswordKeyFile(folder.file(QStringLiteral("missing")), &error));
}
