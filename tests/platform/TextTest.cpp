/*
 * Pins down the exact results of the text helpers: bytes from the codecs, text from the
 * printf-style formatter, and paths from the path functions. The tests share no state and can run
 * in any order; the path checks that compare volumes also depend on the machine's mounted file
 * systems.
 */
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(TextCodec, Utf16LittleEndianWithTerminator) {
  const QByteArray bytes = toUtf16LE(QStringLiteral("A\u00e9\u4e2d"), true);
  // The length is given because the literal holds zero bytes and would end at the first one. A is
  // 41 00, U+00E9 is E9 00, U+4E2D is 2D 4E, and the terminator is 00 00: eight bytes. Decoding
  // drops the terminator again.
  EXPECT_EQ(bytes, QByteArray("A\0\xe9\0\x2d\x4e\0\0", 8));
  EXPECT_EQ(fromUtf16LE(bytes), QStringLiteral("A\u00e9\u4e2d"));
}

TEST(TextCodec, Windows1252RoundTripsAndReplacesWhatItCannotHold) {
  const QString text = QStringLiteral("\u20ac caf\u00e9 \u2013 \u4e2d");
  const QByteArray ansi = toAnsi(text);
  EXPECT_EQ(ansi, QByteArray("\x80 caf\xe9 \x96 ?"));
  EXPECT_EQ(fromAnsi(QByteArray("\x80 caf\xe9 \x96")), QStringLiteral("\u20ac caf\u00e9 \u2013"));
}

// Every byte reads as a character of its own and goes back to itself, the
// five bytes Windows-1252 leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) too.
TEST(TextCodec, EveryWindows1252ByteRoundTrips) {
  for (int value = 0; value < 256; ++value) {
    // Count and character, not a literal, so that value 0 also gives an array of one byte.
    const QByteArray byte(1, static_cast<char>(value));
    const QString text = fromAnsi(byte);
    ASSERT_EQ(text.size(), 1) << value;
    EXPECT_EQ(toAnsi(text), byte) << value;
  }
  EXPECT_EQ(fromAnsi(QByteArray("\x81")), QString(QChar(0x81)));
}

TEST(Format, PrintfFormsWithQStringArguments) {
  EXPECT_EQ(formatText("%02d:%02d %s %lu %hs", 9, 5, QStringLiteral("x\u00e9"), 12345678ul, "narrow"),
            QStringLiteral("09:05 x\u00e9 12345678 narrow"));
  EXPECT_EQ(formatText("100%%"), QStringLiteral("100%"));
}

TEST(Format, TextArgumentsGiveTheBytesOfToUtf8) {
  const QString longName(300, QLatin1Char('a'));
  // Lengths and contents where a conversion can go wrong: a null string, 300 characters, a
  // two-byte character after or before them (301 characters, 302 bytes), a surrogate pair that
  // becomes four bytes, and a lone surrogate. Whatever toUtf8 makes of each is the expected
  // result.
  const QString texts[] = {QString(), QStringLiteral("plain.pdf"), QStringLiteral("x\u00e9"), longName,
                           longName + QStringLiteral("\u00e9"), QStringLiteral("\u00e9") + longName,
                           QString::fromUtf8("\xF0\x90\x90\x80.pdf"), QString(QChar(0xD800)) + QStringLiteral("x")};
  for (const QString& text : texts) {
    EXPECT_EQ(formatUtf8("[%s|%s]", text, QStringLiteral("b")), "[" + text.toUtf8().toStdString() + "|b]")
        << text.size();
  }
}

TEST(Format, WrongArgumentsNeverThrow) {
  const QString text = formatText("%d and %d", 1);
  // The format text is kept as it stands and the error is appended, so a wrong call still leaves
  // something readable.
  EXPECT_TRUE(text.startsWith(QStringLiteral("%d and %d [format error")));
}

TEST(Paths, JoinAndSeparators) {
  EXPECT_EQ(joinPath(QStringLiteral("/a/"), QStringLiteral("/b")), QStringLiteral("/a/b"));
  EXPECT_EQ(joinPath(QStringLiteral("/"), QStringLiteral("b")), QStringLiteral("/b"));
  EXPECT_EQ(withTrailingSeparator(QStringLiteral("/a")), QStringLiteral("/a/"));
  EXPECT_EQ(withTrailingSeparator(QString()), QString()) << "an unset folder must not become the root";
  EXPECT_EQ(withoutTrailingSeparator(QStringLiteral("/a//")), QStringLiteral("/a"));
  EXPECT_EQ(fromWindowsPath(QStringLiteral("c:\\Vandrel Data\\Workflow\\")), QStringLiteral("/Vandrel Data/Workflow/"));
}

TEST(Paths, PlainFileNames) {
  // The backslash counts as a separator here too, although it is an ordinary character in a Linux
  // file name.
  for (const char* bad : {"", ".", "..", "a/b", "..\\x", "/etc"}) EXPECT_FALSE(isPlainFileName(QString::fromUtf8(bad))) << bad;
  EXPECT_TRUE(isPlainFileName(QStringLiteral("job..1.pdf")));
}

TEST(Paths, SameVolumeForMissingPathsUsesTheParent) {
  // Neither x nor its folder is expected to exist, so the check has to climb two levels to reach
  // /tmp.
  EXPECT_TRUE(sameVolume(QStringLiteral("/tmp/does-not-exist/x"), QStringLiteral("/tmp")));
  EXPECT_FALSE(sameVolume(QStringLiteral("/proc/self"), QStringLiteral("/tmp")));
}
