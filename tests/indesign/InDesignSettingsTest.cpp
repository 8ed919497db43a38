// The InDesign worker's root attributes: reading rules, the written layout,
// the Mac path mappings and the language-id check.
#include "indesign/InDesignSettings.h"

#include "model/xml/XmlAttributes.h"

#include <gtest/gtest.h>

namespace {

// Checks how attribute texts become InDesign settings. Each MappingCase pairs a text with the
// mappings expected from parseMacPaths, in order; the other tests fill a settings object through
// readSettings, or parse an overlong text, and look at the result.
struct MappingCase {
  const char* text;
  std::vector<std::pair<QString, QString>> mappings;
};

class MacPathsTest : public ::testing::TestWithParam<MappingCase> {};

TEST_P(MacPathsTest, TextSplitsIntoMappings) {
  const auto parsed = parseMacPaths(QString::fromUtf8(GetParam().text));
  ASSERT_EQ(parsed.size(), GetParam().mappings.size());
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    EXPECT_EQ(parsed[i].macPath, GetParam().mappings[i].first);
    EXPECT_EQ(parsed[i].windowsPath, GetParam().mappings[i].second);
  }
}

// A bar separates mappings and empty parts are skipped, so "|a?b||c?d" gives two. The first
// question mark splits Mac from Windows path: "a?b?c" gives "a" and "b?c", and "x" without one is
// a Windows path only.
INSTANTIATE_TEST_SUITE_P(
    Cases, MacPathsTest,
    ::testing::Values(MappingCase{"mac?win|", {{"mac", "win"}}},
                      MappingCase{"|a?b||c?d", {{"a", "b"}, {"c", "d"}}},
                      MappingCase{"x", {{"", "x"}}},
                      MappingCase{"a?b?c", {{"a", "b?c"}}},
                      MappingCase{"", {}}));

TEST(InDesignSettingsTest, ReadsNumbersTextsAndMappings) {
  InDesignSettings settings;
  settings.macPaths = parseMacPaths(QStringLiteral("old?mapping"));
  // Leading digits count, so "123abc" gives 123. 4294967296 is 2 to the power of 32, whose low 32
  // bits are all zero.
  settings.readSettings(XmlAttributeMap{{QStringLiteral("indesignmaxmem"), QStringLiteral("123abc")},
                                        {QStringLiteral("indesignmaxpage"), QStringLiteral("none")},
                                        {QStringLiteral("indesignidle"), QStringLiteral("4294967296")},
                                        {QStringLiteral("languageids"), QStringLiteral(";en;de;")}});
  EXPECT_EQ(settings.maxMem, 123u);
  EXPECT_EQ(settings.maxPage, 4'000'000'000u);  // no number: unchanged
  EXPECT_EQ(settings.idleLimit, 0u);             // the low 32 bits
  EXPECT_TRUE(settings.macPaths.empty());        // absent: emptied
  EXPECT_TRUE(settings.isLanguageId(QStringLiteral("EN")));
  EXPECT_FALSE(settings.isLanguageId(QStringLiteral("fr")));
  // An id needs a semicolon on both sides: ";en;de;" contains ";en;", but "en;de" does not.
  settings.languageIds = QStringLiteral("en;de");
  EXPECT_FALSE(settings.isLanguageId(QStringLiteral("en")));
}

TEST(InDesignSettingsTest, OverlongMappingsAreRefused) {
  // The mapping with 500 characters is dropped alone; the one after the bar is still read.
  const QString longPath(500, QLatin1Char('m'));
  const auto parsed = parseMacPaths(longPath + QStringLiteral("?win|a?b"));
  ASSERT_EQ(parsed.size(), 1u);
  EXPECT_EQ(parsed[0].macPath, QStringLiteral("a"));
}

}  // namespace
