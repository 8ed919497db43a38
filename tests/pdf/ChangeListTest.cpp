/*
 * Tests the stages of a text change that need no output file: reading replacement elements into
 * changes, dropping overlapping ones, taking font names apart, and finding a change in the text of
 * a page. The first tests feed XML straight to the reader or to a job, where reading collects the
 * changes and checkOverlaps then thins them out. The Runs fixture writes a small PDF, reads its
 * text operations back and builds one run per operation. On such a run isOnLine tests the line and
 * findChange looks for the text.
 */
#include "pdf/CPDF.h"

#include "support/TestSupport.h"
#include "support/TextPdf.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace pdf;

namespace {

// Reads one replacement element and hands over its change, or null if none was read. A
// TextJobError from the reader passes through to the test.
std::unique_ptr<pdfChangeType> change(const QByteArray& attributes) {
  std::vector<std::unique_ptr<pdfChangeType>> changes;
  readReplacements(changes, "<r><replacement " + attributes + "/></r>");
  return changes.empty() ? nullptr : std::move(changes.front());
}

TEST(ChangeList, LigaturesExpandWithInterpolatedPositions) {
  // The three bytes are the single character U+FB01, so two positions belong to three letters: f
  // stays at 10, i is put halfway to the next glyph at 15, and x stays at 20. The width is the
  // distance from first to last, 10.
  const auto fix = change("orgtext=\"\xef\xac\x81x\" x=\"10;20\" y=\"5;5\"");
  ASSERT_TRUE(fix);
  EXPECT_EQ(fix->existingText, QStringLiteral("fix"));
  ASSERT_EQ(fix->glyphPositions.size(), 3u);
  EXPECT_DOUBLE_EQ(fix->glyphPositions[1].x, 15);
  EXPECT_DOUBLE_EQ(fix->glyphPositions[2].x, 20);
  EXPECT_DOUBLE_EQ(fix->width, 10);
  // U+FB03 stands for three letters between 3 and 12, which gives steps of 3. The literal is split
  // because \x83b would be read as one hexadecimal escape.
  const auto affib = change("orgtext=\"a\xef\xac\x83" "b\" x=\"0;3;12\" y=\"0;0;0\"");
  ASSERT_TRUE(affib);
  EXPECT_EQ(affib->existingText, QStringLiteral("affib"));
  std::vector<double> xs;
  for (const Point& p : affib->glyphPositions) xs.push_back(p.x);
  EXPECT_EQ(xs, (std::vector<double>{0, 3, 6, 9, 12}));
}

TEST(ChangeList, AttributesDefaultsAndRejections) {
  EXPECT_THROW(change("newtext=\"x\" newx=\"5\""), TextJobError);
  try {
    // A single position spans no distance, and no width attribute makes up for it.
    change("orgtext=\"A\" x=\"5\" y=\"5\"");
    FAIL();
  } catch (const TextJobError& e) {
    EXPECT_EQ(e.text(), QStringLiteral("xml must contain width larger zero"));
  }
  // Both decimals come out rounded up at the fourth place: 0.123456 becomes 0.1235, and 9.00001
  // becomes 9.0001, where rounding to the nearest would give 9.
  const auto placed = change("newtext=\"New\" width=\"40\" newy=\"90\" rotation=\"0.123456\" newfontsize=\"9.00001\"");
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->replacementType, 0);
  EXPECT_DOUBLE_EQ(placed->newPosition.y, 0);  // newy without newx is ignored
  EXPECT_DOUBLE_EQ(placed->rotation, 0.1235);
  EXPECT_DOUBLE_EQ(placed->newFontSize, 9.0001);
  // Any case, any depth; other elements are searched.
  std::vector<std::unique_ptr<pdfChangeType>> changes;
  // A change that fails stops the reading; those before it stay.
  EXPECT_THROW(readReplacements(changes, "<a><b><RePlacement orgtext=\"ab\" x=\"0;5\" y=\"0;0\"/></b><replacement "
                                         "orgtext=\"cd\" x=\"0;6\" y=\"9;9\"/><replacement newtext=\"bad\"/></a>"),
               TextJobError);
  EXPECT_EQ(changes.size(), 2u);
}

TEST(ChangeList, OverlappingChangesKeepTheFirst) {
  CPDF job;
  // "ab" and "bc" share the glyph position (5, 2). "de" has the same x values on another line and
  // therefore stays.
  job.readReplacements("<r><replacement orgtext=\"ab\" x=\"1;5\" y=\"2;2\"/><replacement orgtext=\"bc\" x=\"5;9\" "
                       "y=\"2;2\"/><replacement orgtext=\"de\" x=\"5;9\" y=\"3;3\"/></r>");
  job.checkOverlaps();
  ASSERT_EQ(job.changes().size(), 2u);
  EXPECT_EQ(job.changes()[1]->existingText, QStringLiteral("de"));
  EXPECT_EQ(job.warnings(), QStringLiteral("change bc overlaps with other change\n"));
}

// Two changes of 200,000 glyphs each: 40 billion comparisons of every pair
// of glyphs, or one look-up per glyph.
TEST(ChangeList, LongChangesAreCheckedForOverlapsGlyphByGlyph) {
  // Builds a change of count letters at x = from, from + 1 and so on, all at y = 0. The chops
  // remove the separator after the last number.
  const auto longChange = [](int from, int count) {
    QByteArray xs, ys;
    for (int i = from; i < from + count; ++i) {
      xs += QByteArray::number(i) + ';';
      ys += "0;";
    }
    xs.chop(1);
    ys.chop(1);
    return "<replacement orgtext=\"" + QByteArray(count, 'a') + "\" x=\"" + xs + "\" y=\"" + ys + "\"/>";
  };
  CPDF job;
  // The second change starts right after the first and shares nothing with it. The third shares
  // the single position 399,999 with the second. The last one begins at -0, which must count as
  // equal to the 0 of the first change although its bits differ.
  job.readReplacements("<r>" + longChange(0, 200'000) + longChange(200'000, 200'000) + longChange(399'999, 200'000) +
                       "<replacement orgtext=\"nn\" x=\"-0;-5\" y=\"0;0\"/>" + "</r>");
  job.checkOverlaps();
  ASSERT_EQ(job.changes().size(), 2u);
  EXPECT_EQ(job.changes()[1]->glyphPositions.front().x, 200'000);
  EXPECT_EQ(job.warnings().count(u'\n'), 2);
  EXPECT_TRUE(job.warnings().endsWith(QStringLiteral("change nn overlaps with other change\n")));
}

TEST(ChangeList, FontNamesAndSubsetTags) {
  bool subset = false;
  EXPECT_EQ(fontRecordName("ABCDEF+Helvetica", &subset), QStringLiteral("Helvetica"));
  EXPECT_TRUE(subset);
  // The flag is still true from the call before, so this also shows that it is reset for a name
  // without a tag.
  EXPECT_EQ(fontRecordName("Arial-BoldMT", &subset), QStringLiteral("Arial-BoldMT"));
  EXPECT_FALSE(subset);
  // The style is a sum: 1 for italic, 2 for bold, 3 for both. It is taken from behind the comma,
  // so "Arial Black" keeps its whole name and style 0.
  EXPECT_EQ(parseFontName(QStringLiteral("Arial,BoldItalic")), std::make_pair(QStringLiteral("Arial"), 3));
  EXPECT_EQ(parseFontName(QStringLiteral("Arial,Bold")), std::make_pair(QStringLiteral("Arial"), 2));
  EXPECT_EQ(parseFontName(QStringLiteral("Arial Black")), std::make_pair(QStringLiteral("Arial Black"), 0));
  EXPECT_EQ(parseFontName(QStringLiteral("ABCDEF+Times,Italic")), std::make_pair(QStringLiteral("Times"), 1));
}

// Runs of hand-written operations, built as a changeText job builds them.
class Runs : public ::testing::Test {
 protected:
  // Each call replaces the page member, and with it the operations that earlier runs were built
  // from. The tests finish with one set of runs before they build the next.
  std::vector<std::unique_ptr<pdfRunType>> runsOf(const QByteArray& content) {
    testsupport::TextPdf pdf;
    pdf.content = content;
    pdf.fonts = {{"F1", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}};
    const QString path = dir.filePath(QStringLiteral("runs.pdf"));
    testsupport::writeFile(path, testsupport::makeTextPdf(pdf));
    page = readPageText(PdfDocument::open(path));
    std::vector<std::unique_ptr<pdfRunType>> runs;
    for (const TextOperation& op : page.operations) {
      auto run = std::make_unique<pdfRunType>();
      run->init(op, job.fontOfRun(op.state.font), QStringLiteral("Helvetica"));
      runs.push_back(std::move(run));
    }
    return runs;
  }
  QTemporaryDir dir;
  PageText page;
  CPDF job;
};

TEST_F(Runs, KerningEntriesArePiecesAtTheirOffsets) {
  // Numbers in a TJ array are thousandths of the font size and are subtracted: at 10 points, -500
  // moves on by 5 and 250 moves back by 2.5.
  const auto runs = runsOf("BT /F1 10 Tf 100 100 Td [(AB) -500 (C) 250 (D)] TJ ET");
  ASSERT_EQ(runs.size(), 1u);
  const pdfRunType& run = *runs[0];
  ASSERT_EQ(run.pieces.size(), 3u);
  EXPECT_EQ(run.text, QStringLiteral("ABCD"));
  // A and B are 667 units wide in Helvetica; C starts 5 points further.
  EXPECT_NEAR(run.pieces[1].start.x, 100 + 13.34 + 5, 1e-6);
  // C is 722 units wide, so D starts at 118.34 + 7.22 - 2.5 = 123.06.
  EXPECT_NEAR(run.pieces[2].start.x, run.pieces[1].start.x + 7.22 - 2.5, 1e-6);
}

TEST_F(Runs, WideWordSpacingCutsPositionedWords) {
  // At 10 points, a word spacing of 0.6 cuts the string into words and 0.5 leaves it whole. The
  // space stays with the word before it.
  const auto wide = runsOf("BT /F1 10 Tf 0.6 Tw 10 10 Td (one two three) Tj ET");
  ASSERT_EQ(wide[0]->pieces.size(), 3u);
  EXPECT_EQ(wide[0]->pieces[1].text, QStringLiteral("two "));
  EXPECT_TRUE(wide[0]->pieces[1].positioned);
  EXPECT_TRUE(wide[0]->pieces[1].madeByProgram);
  const auto narrow = runsOf("BT /F1 10 Tf 0.5 Tw 10 10 Td (one two three) Tj ET");
  EXPECT_EQ(narrow[0]->pieces.size(), 1u);
}

TEST_F(Runs, OnLineTestAllowsAHundredthOfARadian) {
  const auto runs = runsOf("BT /F1 10 Tf 100 100 Td (Hello World) Tj ET");
  // The W really stands at 125.56, as "Hello " is 2556 units wide, and not at 128. The line test
  // accepts that; between this change and the next one only the rotation differs.
  auto onRun = change("orgtext=\"World\" x=\"128;136;140;144;150\" y=\"100;100;100;100;100\" rotation=\"0.005\"");
  EXPECT_TRUE(isOnLine(*onRun, *runs[0]));
  auto tilted = change("orgtext=\"World\" x=\"128;136;140;144;150\" y=\"100;100;100;100;100\" rotation=\"0.02\"");
  EXPECT_FALSE(isOnLine(*tilted, *runs[0]));
}

TEST_F(Runs, TheExactOccurrenceWinsAndLigaturesMatch) {
  // "ab" twice: the second stands where the change says.
  const auto runs = runsOf("BT /F1 10 Tf 100 100 Td (ab xx ab) Tj ET");
  const pdfRunType& run = *runs[0];
  // Index 6, because the first "ab", "xx" and two spaces take 0 to 5.
  const Point second = run.glyphPositions[6];
  // The a is 5.56 wide, so the second position is about half a point off, and the match still has
  // to count as exact.
  auto twice = change("orgtext=\"ab\" x=\"" + QByteArray::number(second.x) + ";" + QByteArray::number(second.x + 5) +
                      "\" y=\"100;100\"");
  ASSERT_TRUE(isOnLine(*twice, run));
  const auto match = run.findChange(*twice, {});
  ASSERT_TRUE(match);
  EXPECT_TRUE(match->exact);
  EXPECT_EQ(match->candidate().start, 6);
  // The page shows the ligature (code 174 of the standard encoding).
  const auto lig = runsOf("BT /F1 10 Tf 100 200 Td (of\\256ce) Tj ET");
  EXPECT_EQ(lig[0]->text, QStringLiteral("o") + QStringLiteral("f") + QChar(0xFB01) + QStringLiteral("ce"));
  auto office = change("orgtext=\"office\" x=\"100;105;108;111;114;119\" y=\"200;200;200;200;200;200\"");
  ASSERT_TRUE(isOnLine(*office, *lig[0]));
  const auto found = lig[0]->findChange(*office, {});
  ASSERT_TRUE(found);
  // The length counts the characters of the run, not the letters of the change: six letters are
  // found in o, f, the ligature, c and e.
  EXPECT_EQ(found->candidate().length, 5);
}

}  // namespace
