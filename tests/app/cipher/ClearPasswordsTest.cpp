/*
 * Tests the rewriting of markup text in which password attributes in clear Base64 forms are
 * replaced by one ciphered attribute. Each case gives a text and the expected result, with marks
 * where ciphered values belong; the test decodes those values, puts the marks in their place and
 * compares the whole text.
 */
#include "app/cipher/ClearPasswords.h"
#include "app/cipher/PasswordCipher.h"
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

namespace {

TEST(ClearPasswords, ClearFormsBecomeTheCipheredFormAndTheRestStays) {
  const QByteArray ansi = QByteArray("Cl3ar&pw").toBase64();
  const QByteArray wide = platform::toUtf16LE(QStringLiteral("W1de\u00e9pw")).toBase64();
  const QByteArray stored = encodePassword(QStringLiteral("kept")).toLatin1();
  // When both clear forms are present the plain one wins over the wide one, an already ciphered
  // value wins over a clear one, and an empty password is dropped with its attribute. Comments and
  // other attributes stay as they are.
  const struct {
    const char* name;
    QByteArray text;
    QByteArray expected;  // "@A" and "@W" stand for the ciphered "Cl3ar&pw" and "W1deépw"
  } cases[] = {
      {"clear", "<vandrel a=\"1\" password=\"" + ansi + "\" b='2'>x</vandrel>",
       "<vandrel a=\"1\" passwordc2=\"@A\" b='2'>x</vandrel>"},
      {"wide", "<folder ftppasswordw=\"" + wide + "\"/>", "<folder ftppasswordc2=\"@W\"/>"},
      {"ciphered already", "<f ftppassword=\"" + ansi + "\" ftppasswordc2=\"" + stored + "\"/>",
       "<f ftppasswordc2=\"" + stored + "\"/>"},
      {"both clear forms", "<f ftppassword=\"" + ansi + "\" ftppasswordw=\"" + wide + "\"/>", "<f ftppasswordc2=\"@A\"/>"},
      {"empty", "<f mailpassword=\"\" x=\"y\"/>", "<f x=\"y\"/>"},
      {"a key and text", "<v passwordkey=\"k\" t=\"a > b\"><!-- password=\"x\" --></v>",
       "<v passwordkey=\"k\" t=\"a > b\"><!-- password=\"x\" --></v>"},
  };
  for (const auto& c : cases) {
    QByteArray result = withPasswordsCiphered(c.text);
    // The cipher pads at random: the ciphered values are compared decoded.
    for (const auto& [mark, clear] : {std::pair{"@A", QStringLiteral("Cl3ar&pw")}, std::pair{"@W", QStringLiteral("W1de\u00e9pw")}}) {
      const qsizetype at = c.expected.indexOf(mark);
      if (at < 0) continue;
      // The mark's position in the expected text serves for the result too, since the text before
      // it must be equal. The value runs up to the closing quote.
      const qsizetype end = result.indexOf('"', at);
      ASSERT_GT(end, at) << c.name;
      EXPECT_EQ(decodePassword(QString::fromLatin1(result.mid(at, end - at))), clear) << c.name;
      result = result.left(at) + mark + result.mid(end);
    }
    EXPECT_EQ(result, c.expected) << c.name;
  }
}

}  // namespace
