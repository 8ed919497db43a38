/*
 * Checks a regular expression dialect that is translated to PCRE before it is used. A table runs
 * pattern and name pairs through one parameterized test, which compares the result and the match
 * groups. The tests after it cover case, group counting, malformed patterns, the nesting limit and
 * the translated text itself. A pattern that cannot be translated leaves an invalid object that
 * has an error text and matches nothing.
 */
#include "model/flow/AtlRegex.h"

#include <gtest/gtest.h>

namespace {

struct RegexCase {
  const char* pattern;
  const char* name;
  bool matches;
  QStringList groups;  // by the dialect's group number
};

// GoogleTest finds this by the argument's type and prints the pattern and name of a failed case
// instead of its raw bytes.
void PrintTo(const RegexCase& c, std::ostream* os) { *os << c.pattern << " ~ " << c.name; }

class AtlRegexTable : public ::testing::TestWithParam<RegexCase> {};

QStringList G(std::initializer_list<const char*> items) {
  QStringList out;
  for (const char* item : items) out << QString::fromUtf8(item);
  return out;
}

}  // namespace

TEST_P(AtlRegexTable, MatchesNamesWithGroups) {
  const RegexCase& c = GetParam();
  const AtlRegex regex(QString::fromUtf8(c.pattern));
  // The check stops the case here, so a pattern that fails to translate is reported with its own
  // error and not as a missed match.
  ASSERT_TRUE(regex.isValid()) << regex.errorString().toStdString();
  AtlRegex::Match match;
  EXPECT_EQ(regex.match(QString::fromUtf8(c.name), &match), c.matches);
  if (c.matches) {
    // Groups are compared only after a match; an empty list also checks that a pattern without
    // braces yields none.
    EXPECT_EQ(match.groups, c.groups);
  }
}

// In the first case the groups are 0 = 1234, 1 = ab-77, 2 = ab and 3 = 77, by opening brace. In
// "12." the digits first take 12, but a dot follows, which "!\." forbids; they give back the 2,
// and the group is 1.
INSTANTIATE_TEST_SUITE_P(
    Dialect, AtlRegexTable,
    ::testing::Values(
        // braces are match groups numbered by their opening brace; parentheses only group
        RegexCase{"^{\\d+}_{{\\c+}-{\\z}}\\.pdf$", "1234_ab-77.pdf", true, G({"1234", "ab-77", "ab", "77"})},
        RegexCase{"^(ab)+{x}$", "ababx", true, G({"x"})},
        RegexCase{"{a|b}{c}?", "bc", true, G({"b", "c"})},
        // abbreviations
        RegexCase{"^\\d\\d$", "42", true, {}},
        RegexCase{"^\\d$", "x", false, {}},
        RegexCase{"^\\a+$", "aZ09", true, {}},
        RegexCase{"^\\a$", "_", false, {}},
        RegexCase{"^x\\by$", "x\ty", true, {}},
        RegexCase{"^\\c+$", "abc1", false, {}},
        RegexCase{"^{\\h+}$", "00fF", true, G({"00fF"})},
        RegexCase{"^a\\nb$", "a\r\nb", true, {}},
        RegexCase{"^a\\nb$", "a\rb", true, {}},
        RegexCase{"^{\\q}$", "\"it's\"", true, G({"\"it's\""})},
        RegexCase{"^{\\q}$", "'say \"x\"'", true, G({"'say \"x\"'"})},
        RegexCase{"^{\\w}{\\z}$", "Job123", true, G({"Job", "123"})},
        RegexCase{"^\\w$", "ab1", false, {}},
        // templates match case-insensitively by default
        RegexCase{"^{[A-Z]+}\\.PDF$", "report.pdf", true, G({"report"})},
        // search: anywhere unless anchored
        RegexCase{"{\\z}", "page 12 of 40", true, G({"12"})},
        RegexCase{"^\\z", "page 12", false, {}},
        // "$" is the very end, not before a final line end
        RegexCase{"a$", "a\n", false, {}},
        // negation of the next element
        RegexCase{"^a!bc", "acx", true, {}},
        RegexCase{"^a!bc", "abc", false, {}},
        RegexCase{"^{\\d+}!\\.", "12x", true, G({"12"})},
        RegexCase{"^{\\d+}!\\.", "12.", true, G({"1"})},
        // back references count groups from 0
        RegexCase{"^{\\c}\\0$", "aa", true, G({"a"})},
        RegexCase{"^{\\c}\\0$", "ab", false, {}},
        // non-greedy closures
        RegexCase{"^{.+?}_", "a_b_c", true, G({"a"})},
        RegexCase{"^{.*}_", "a_b_c", true, G({"a_b"})},
        // escaped specials and PCRE specials that are plain text here
        RegexCase{"^a\\{b\\}\\.\\*$", "a{b}.*", true, {}},
        RegexCase{"^\\t$", "t", true, {}},
        RegexCase{"^#x# $", "#x# ", true, {}},
        // classes: ranges, negation, escapes
        RegexCase{"^[^0-9]+$", "abc", true, {}},
        RegexCase{"^[a\\]-]+$", "a]-a", true, {}},
        RegexCase{"^[.]$", "x", false, {}},
        RegexCase{"^.$", "\n", true, {}}),
    [](const auto& testInfo) { return "case" + std::to_string(testInfo.index); });

TEST(AtlRegex, CaseSensitiveWhenAsked) {
  // The second argument asks for case to count; the table above leaves it out.
  EXPECT_FALSE(AtlRegex(u"^A$", true).match(QStringLiteral("a")));
  EXPECT_TRUE(AtlRegex(u"^A$", false).match(QStringLiteral("a")));
}

TEST(AtlRegex, GroupCountCountsBracesOnly) {
  // The braces around a, around c{d} and around d count; the parentheses, \q and \n add no group.
  EXPECT_EQ(AtlRegex(u"{a}(b){c{d}}\\q\\n").groupCount(), 3);
}

TEST(AtlRegex, MalformedPatternsFailAndMatchNothing) {
  // The back references fail because their group does not exist at that point: \0 stands before
  // the first group, and \1 needs a second one.
  for (const char* bad : {"{a", "a}", "(a", "a)", "[ab", "[]", "*a", "a|+", "ab\\", "!", "a!*", "\\0{a}", "{a}\\1",
                          "a{?}"}) {
    AtlRegex regex(QString::fromUtf8(bad));
    EXPECT_FALSE(regex.isValid()) << bad;
    EXPECT_FALSE(regex.errorString().isEmpty()) << bad;
    EXPECT_FALSE(regex.match(QStringLiteral("a"))) << bad;
  }
}

TEST(AtlRegex, NestingIsLimitedTo200Levels) {
  for (const char* opener : {"(", "{", "!"}) {
    const auto nested = [&](int levels) {
      QString pattern = QString::fromLatin1(opener).repeated(levels) + QLatin1Char('a');
      // "!" has no closing sign, so its nesting is just a row of them before the a.
      if (*opener != '!') pattern += QString(*opener == '(' ? QLatin1Char(')') : QLatin1Char('}')).repeated(levels);
      return pattern;
    };
    EXPECT_TRUE(AtlRegex(nested(200)).isValid()) << opener;
    // 201 is the first depth refused; 100'000 must end in the same error.
    for (const int levels : {201, 100'000}) {
      AtlRegex regex(nested(levels));
      EXPECT_FALSE(regex.isValid()) << opener << levels;
      EXPECT_TRUE(regex.errorString().contains(QStringLiteral("nested deeper than 200 levels"))) << opener << levels;
    }
  }
}

TEST(AtlRegex, TranslationIsPcre) {
  // A brace becomes a capturing group and a parenthesis a non-capturing one. PCRE counts groups
  // from 1, so \0 turns into \g{1}, and "$" becomes \z to mean the very end.
  EXPECT_EQ(translateAtlRegex(u"{\\d}(x)!y\\0$"), QStringLiteral("((?:[0-9]))(?:x)(?!y)\\g{1}\\z"));
  QString error;
  EXPECT_FALSE(translateAtlRegex(u"{x", &error));
  EXPECT_TRUE(error.contains(QStringLiteral("missing '}'")));
}
