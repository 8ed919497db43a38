/*
 * Checks that a hash reads, compares and copies as the text it was given, while 32 hexadecimal
 * digits in one letter case are held as 16 bytes. The first test runs a table of texts through
 * assignment, and the second compares two spellings of one hash and then reuses one object for
 * different contents. digest() shows which form is in use, since it has a value only for the
 * packed one.
 */
#include "model/files/FileHash.h"

#include <gtest/gtest.h>

TEST(FileHash, GivesBackExactlyTheTextItWasSet) {
  struct Case {
    const char* title;
    QString text;
    bool digest;  // kept as 16 bytes
  };
  // Sixteen bytes cannot record the case of each single letter, so a text that mixes A to F with a
  // to f has to stay a text to come back unchanged. Digits alone have no case to lose.
  const Case cases[] = {
      {"empty: not hashed", QString(), false},
      {"upper case, as the system writes it", QStringLiteral("0123456789ABCDEF0123456789ABCDEF"), true},
      {"lower case, as a peer may send it", QStringLiteral("0123456789abcdef0123456789abcdef"), true},
      {"digits only", QStringLiteral("01234567890123456789012345678901"), true},
      {"mixed case stays as written", QStringLiteral("0123456789ABCDEF0123456789abcdef"), false},
      {"too short", QStringLiteral("0123456789ABCDEF"), false},
      {"not hexadecimal", QStringLiteral("0123456789ABCDEF0123456789ABCDEG"), false},
      {"an edited line's text", QStringLiteral("<none> & \"quoted\""), false},
  };
  for (const Case& c : cases) {
    FileHash hash;
    hash = c.text;
    EXPECT_EQ(hash.text(), c.text) << c.title;
    EXPECT_EQ(hash.size(), c.text.size()) << c.title;
    EXPECT_EQ(hash.isEmpty(), c.text.isEmpty()) << c.title;
    EXPECT_EQ(hash.digest().has_value(), c.digest) << c.title;
    EXPECT_TRUE(hash == c.text) << c.title;
    const FileHash copy = hash;
    EXPECT_TRUE(copy == hash) << c.title;
    EXPECT_EQ(copy.text(), c.text) << c.title;
  }
}

TEST(FileHash, ComparesAsItsText) {
  FileHash upper(QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
  FileHash lower(QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
  EXPECT_FALSE(upper == lower);  // as the texts compare
  EXPECT_EQ(upper.compare(lower.text(), Qt::CaseInsensitive), 0);
  EXPECT_EQ(upper.digest(), lower.digest());
  // Each pair of digits makes one byte: "D4" gives 0xD4 and "1D" gives 0x1D, so both spellings
  // lead to these 16 bytes.
  const FileHash::Digest expected{0xD4, 0x1D, 0x8C, 0xD9, 0x8F, 0x00, 0xB2, 0x04,
                                  0xE9, 0x80, 0x09, 0x98, 0xEC, 0xF8, 0x42, 0x7E};
  EXPECT_EQ(upper.digest(), expected);
  EXPECT_EQ(upper.toUpper(), lower.toUpper());

  // A held text replaced by digits, and set from its own text, stays right.
  FileHash edited(QStringLiteral("not a hash"));
  edited = edited.text();
  EXPECT_EQ(edited.text(), QStringLiteral("not a hash"));
  // The object changes from a held text to packed digits here, and nothing of the old text may
  // show through.
  edited = upper.text();
  EXPECT_TRUE(edited == upper);
  edited.clear();
  EXPECT_TRUE(edited.isEmpty());
  EXPECT_TRUE(edited == FileHash());
}
