/*
 * Checks how a filename template turns its extension list into an expression, matches names with
 * it, and cuts project code, project group and item code out of a name. A definition is filled
 * with settings first and compiled next; matching relies on that compiled expression, while
 * cutting works from the field rules without a compile here. The tests go from the pattern text
 * through matching to single fields and whole names. Most of them run a table of cases, so a new
 * rule usually needs one more row.
 */
#include "model/flow/FilenameTemplate.h"

#include "model/TestAction.h"
#include "app/Logs.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// The result is not compiled yet. A caller that wants to match names must call compile() first.
filenameTemplateType makeTemplate(const QString& extension, bool regularExpression = false) {
  filenameTemplateType definition;
  definition.settings.extension = extension;
  definition.settings.regularexpression = regularExpression;
  return definition;
}

// A field end is given either as a position with an empty text or, through marker(), as a text
// with position -1.
FieldEnd at(int position) { return {position, {}}; }
FieldEnd marker(const char* text) { return {-1, QString::fromUtf8(text)}; }

}  // namespace

TEST(FilenameTemplate, PatternListsBuildAnchoredGroups) {
  // Each part between semicolons becomes one alternative. A "*" turns into ".*", text before the
  // first one gets a group of its own, and other special characters are escaped, so "AB*.PDF"
  // yields (AB) and (.*\.PDF). Empty parts vanish, as in ";*.EPS;;". A part without "*" gets an
  // empty second group.
  const struct {
    const char* extension;
    const char* pattern;
  } cases[] = {
      {"*.PDF", R"(^(.*\.PDF))"},
      {"AB*.PDF", R"(^((AB)(.*\.PDF)))"},
      {"AB*.PDF;*.TIF", R"(^((AB)(.*\.PDF))|(.*\.TIF))"},
      {";*.EPS;;", R"(^(.*\.EPS))"},
      {"NAME", R"(^((NAME)()))"},
      {"a+b(1){x}|!^-[].*", R"(^((a\+b\(1\)\{x\}\|\!\^\-\[\]\.)(.*)))"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(filenameTemplateType::buildPattern(QString::fromUtf8(c.extension)), QString::fromUtf8(c.pattern))
        << c.extension;
  }
}

TEST(FilenameTemplate, MatchesWholeNamesIgnoringCase) {
  const struct {
    const char* extension;
    bool regularExpression;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.PDF;*.EPS", false, "brochure.pdf", true},
      {"*.PDF;*.EPS", false, "LOGO.Eps", true},
      {"*.PDF;*.EPS", false, "logo.eps.tmp", false},
      {"*.PDF;*.EPS", false, "/hot/in/sub/page.PDF", true},
      {"*.PDF;*.EPS", false, "page.tif", false},
      {"AB*.PDF;*.TIF", false, "ab123.pdf", true},
      {"AB*.PDF;*.TIF", false, "xab123.pdf", false},
      {"AB*.PDF;*.TIF", false, "scan.tif", true},
      {"A?C.PDF", false, "ac.pdf", true},  // "?" keeps its expression meaning
      {"^[0-9]+_.*\\.pdf$", true, "0042_cover.PDF", true},
      {"^[0-9]+_.*\\.pdf$", true, "cover_0042.pdf", false},
      {"[0-9]+\\.jpg", true, "x12.jpg", false},  // a full match of the name is needed
  };
  for (const auto& c : cases) {
    filenameTemplateType definition = makeTemplate(QString::fromUtf8(c.extension), c.regularExpression);
    // Stops the test when a row does not compile, since the match below would then say nothing
    // about the pattern.
    ASSERT_TRUE(definition.compile()) << c.extension;
    EXPECT_EQ(definition.matchFileName(QString::fromUtf8(c.name)), c.matches) << c.extension << " " << c.name;
  }
}

TEST(FilenameTemplate, ExpressionThatDoesNotCompileMatchesNothing) {
  // Declared first and kept until the end, because the trace file is read back further down.
  testsupport::ProgramFolder folder;
  // The "*" follows the opening parenthesis and has nothing to repeat, and the parenthesis is
  // never closed.
  filenameTemplateType definition = makeTemplate(QStringLiteral("(*.pdf"), true);
  EXPECT_FALSE(definition.compile());
  EXPECT_FALSE(definition.matchFileName(QStringLiteral("a.pdf")));
  // Even a name identical to the expression is refused: there is no fallback to a plain text
  // comparison.
  EXPECT_FALSE(definition.matchFileName(QStringLiteral("(*.pdf")));
  // The logs are closed before the trace is read, so the lines just written are in the file.
  Logs::instance().close();
  const QString trace = QString::fromUtf8(testsupport::readFile(Logs::instance().tracePath()));
  EXPECT_TRUE(trace.contains(QStringLiteral("regEx.Parse returned ")));
  EXPECT_TRUE(trace.contains(QStringLiteral(" s: (*.pdf ext: (*.pdf")));
}

TEST(FilenameTemplate, ExtractFieldCountsForwardsAndBackwards) {
  // The underscore is at index 4, the digits at 5 to 8 and the dot at 9. Counted from the right, 4
  // is index 12 - 4 = 8 and 7 is index 5, which gives the field 5 to 8.
  const QString name = QStringLiteral("ABCD_0012.pdf");  // 13 characters
  const struct {
    FieldRule rule;
    bool ok;
    // Both ends are zero-based and inclusive, with start the smaller one even when the rule runs
    // backwards. Markers "_" and "." give 5 to 8 when excluded and 4 to 9 when included. A
    // relative end is added going forwards, 2 + 3 = 5, and subtracted going backwards, 8 - 3 = 5.
    int start;
    int end;
  } cases[] = {
      {{true, at(0), at(3)}, true, 0, 3},
      {{true, at(2), at(3), false, false, true}, true, 2, 5},            // to is relative to from
      {{true, marker("_"), marker(".")}, true, 5, 8},                   // markers excluded
      {{true, marker("_"), marker("."), true}, true, 4, 9},             // markers included
      {{true, marker("#"), marker(".")}, false, -1, -1},                // from marker missing
      {{true, marker("_"), marker("#")}, false, 5, -2},                 // to marker missing
      {{false, at(4), at(7)}, true, 5, 8},                              // counted from the right
      {{false, at(8), at(5), false, true}, true, 5, 8},                 // numbers count from the left
      {{false, at(4), at(3), false, false, true}, true, 5, 8},          // relative to the end
      {{false, marker("."), marker("_")}, true, 5, 8},
      {{false, at(12), at(12)}, false, -1, 0},                          // an end at 0 is not taken
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    int start = 0;
    int end = 0;
    EXPECT_EQ(extractField(name, cases[i].rule, start, end), cases[i].ok) << i;
    // For a refused field just the return value is compared, not the positions.
    if (cases[i].ok) {
      EXPECT_EQ(start, cases[i].start) << i;
      EXPECT_EQ(end, cases[i].end) << i;
    }
  }
}

TEST(FilenameTemplate, CutsProjectCodeItemCodeAndPageNumber) {
  struct Case {
    const char* label;
    // Changes the default settings of a new definition. Without any change the whole name is the
    // item code, as the "defaults" row shows.
    std::function<void(FilenameTemplateSettings&)> rules;
    const char* name;
    // Passed to cutFileName as its second argument. When true, a numeric item code loses its
    // leading zeros: "0012" becomes "12", and "000" keeps one digit and becomes "0".
    bool pages;
    const char* projectCode;
    const char* group;
    const char* itemCode;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"defaults", [](FilenameTemplateSettings&) {}, "Page_001.pdf", false, "", "", "Page_001.pdf", ""},
      {"code by position, item by markers",
       [](FilenameTemplateSettings& s) {
         // nopccheck must be false for a project code to be cut. The name in this row has a folder
         // before it, yet positions 0 to 3 give "ABCD", so counting starts after the last "/".
         s.nopccheck = false, s.pcfrom = at(0), s.pcto = at(3);
         s.pnall = false, s.pnfrom = marker("_"), s.pnto = marker(".");
       },
       "/in/ABCD_0012.pdf", false, "ABCD", "", "0012", ""},
      {"page number loses its leading zeros",
       [](FilenameTemplateSettings& s) { s.pnall = false, s.pnfrom = marker("_"), s.pnto = marker("."); },
       "ABCD_0012.pdf", true, "", "", "12", ""},
      {"page number of zeros",
       [](FilenameTemplateSettings& s) { s.pnall = false, s.pnfrom = marker("_"), s.pnto = marker("."); },
       "ABCD_000.pdf", true, "", "", "0", ""},
      {"non-numeric item code passes without page check",
       [](FilenameTemplateSettings& s) { s.pnall = false, s.pnfrom = marker("_"), s.pnto = marker("."); },
       "ABCD_12A.pdf", true, "", "", "12A", ""},
      {"non-numeric page number refused with page check",
       [](FilenameTemplateSettings& s) {
         // The same name passes in the row above. With checkpagenumber the "A" in "12A" is
         // reported, together with the full text.
         s.pnall = false, s.pnfrom = marker("_"), s.pnto = marker("."), s.checkpagenumber = true;
       },
       "ABCD_12A.pdf", true, "", "", "12A", "Error 1: Illegal character in page number A, page number text : 12A"},
      {"item counted backwards",
       [](FilenameTemplateSettings& s) { s.pnall = false, s.pnforward = false, s.pnfrom = at(4), s.pnto = at(7); },
       "ABCD_0012.pdf", false, "", "", "0012", ""},
      {"project group between markers",
       [](FilenameTemplateSettings& s) { s.pgcheck = true, s.pgfrom = marker("["), s.pgto = marker("]"); },
       "job[Magazines]p1.pdf", false, "", "Magazines", "job[Magazines]p1.pdf", ""},
      {"missing project code",
       [](FilenameTemplateSettings& s) { s.nopccheck = false, s.pcfrom = marker("#"), s.pcto = at(3); },
       "ABCD_0012.pdf", false, "", "", "", "Error 9: Could not extract project code from filename"},
      {"missing project group",
       [](FilenameTemplateSettings& s) { s.pgcheck = true, s.pgfrom = marker("["), s.pgto = marker("]"); },
       "ABCD_0012.pdf", false, "", "", "", "Error 10: Could not extract project group"},
      {"missing item code",
       [](FilenameTemplateSettings& s) { s.pnall = false, s.pnfrom = marker("-"), s.pnto = marker("."); },
       "ABCD_0012.pdf", false, "", "", "", "Error 12: Could not extract itemcode/pagenumber"},
      {"overlapping fields",
       [](FilenameTemplateSettings& s) {
         // pnall stays at its default, so the item is the whole name and covers the project code
         // at 0 to 3. With canoverlap false that is an error.
         s.nopccheck = false, s.pcfrom = at(0), s.pcto = at(3), s.canoverlap = false;
       },
       "ABCD_0012.pdf", false, "ABCD", "", "ABCD_0012.pdf",
       "Project field ABCD overlaps with item field ABCD_0012.pdf"},
      {"separate fields may not overlap and do not",
       [](FilenameTemplateSettings& s) {
         // The code takes 0 to 3 and the item 5 to 8, so the same ban on overlaps is met.
         s.nopccheck = false, s.pcfrom = at(0), s.pcto = at(3), s.canoverlap = false;
         s.pnall = false, s.pnfrom = marker("_"), s.pnto = marker(".");
       },
       "ABCD_0012.pdf", false, "ABCD", "", "0012", ""},
  };
  for (const Case& c : cases) {
    filenameTemplateType definition;
    c.rules(definition.settings);
    const FileNameParts parts = definition.cutFileName(QString::fromUtf8(c.name), c.pages);
    EXPECT_EQ(parts.error, QString::fromUtf8(c.error)) << c.label;
    // After a failed extraction the fields are not compared. The overlap error is the exception:
    // both fields were cut before it arose, so its row lists them and they are checked.
    if (!parts.error.isEmpty() && !QString::fromUtf8(c.error).startsWith(QStringLiteral("Project"))) continue;
    EXPECT_EQ(parts.projectCode, QString::fromUtf8(c.projectCode)) << c.label;
    EXPECT_EQ(parts.projectGroupCode, QString::fromUtf8(c.group)) << c.label;
    EXPECT_EQ(parts.itemCode, QString::fromUtf8(c.itemCode)) << c.label;
  }
}

TEST(FilenameTemplate, SettingsCompareAndCopyAsOneBlock) {
  filenameTemplateType a = makeTemplate(QStringLiteral("*.TIF"));
  filenameTemplateType b;
  // A new definition has other settings than one with an extension, so the equality after the copy
  // means something.
  EXPECT_FALSE(a.sameSettings(b));
  b.copyFrom(a);
  EXPECT_TRUE(a.sameSettings(b));
  EXPECT_FALSE(b.matchFileName(QStringLiteral("x.tif")));  // not compiled by the copy
  // The copy brings over settings but no usable expression, so compile() is needed again after
  // each copyFrom.
  ASSERT_TRUE(b.compile());
  EXPECT_TRUE(b.matchFileName(QStringLiteral("x.tif")));
}
