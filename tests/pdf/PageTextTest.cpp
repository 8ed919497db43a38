#include "pdf/PdfPageText.h"

#include "support/TestSupport.h"
#include "support/TextPdf.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>

using namespace pdf;
using testsupport::TextPdf;

namespace {

// Standard fonts without widths (their metrics come from the AFM files).
const QByteArray pageTextHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
const QByteArray timesWinAnsi = "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>";

struct Word {
  QString text;
  Point start, end;
  Point lastOrigin;
  double size = 0;
};

// Words of the layer's glyphs: a space or a gap of more than a tenth of the
// size ends a word (as pdftotext splits them).
QList<Word> layerWords(const PageText& page) {
  QList<Word> words;
  Word current;
  auto flush = [&] {
    if (!current.text.isEmpty()) words << current;
    current = {};
  };
  for (const PlacedGlyph& g : placeGlyphs(page)) {
    if (g.text.trimmed().isEmpty()) {
      flush();
      continue;
    }
    if (!current.text.isEmpty()) {
      // The gap along the line (negative: overlapping glyphs) and across it.
      const double dx = g.end.x - g.origin.x, dy = g.end.y - g.origin.y, length = std::hypot(dx, dy);
      const double ux = length > 0 ? dx / length : 1, uy = length > 0 ? dy / length : 0;
      const double along = (g.origin.x - current.end.x) * ux + (g.origin.y - current.end.y) * uy;
      const double across = -(g.origin.x - current.end.x) * uy + (g.origin.y - current.end.y) * ux;
      if (along > 0.1 * g.fontSize || std::abs(across) > 0.5 * g.fontSize) flush();
    }
    if (current.text.isEmpty()) current.start = g.origin;
    current.text += g.text;
    current.end = g.end;
    current.lastOrigin = g.origin;
    current.size = g.fontSize;
  }
  flush();
  return words;
}

struct GlyphCase {
  const char* name;
  TextPdf pdf;
};

class PageTextTest : public ::testing::TestWithParam<GlyphCase> {
 protected:
  QTemporaryDir dir;
};

// Each word's extent along its line agrees with pdftotext within 0.5 pt.
TEST_P(PageTextTest, GlyphPositionsAgreeWithPdftotext) {
  const GlyphCase& c = GetParam();
  const QString path = dir.filePath(QStringLiteral("case.pdf"));
  testsupport::writeFile(path, testsupport::makeTextPdf(c.pdf));
  const PageText page = readPageText(PdfDocument::open(path));
  EXPECT_TRUE(page.problems.isEmpty()) << page.problems.join(u'\n').toStdString();
  const QList<Word> ours = layerWords(page);
  const QList<testsupport::WordBox> theirs = testsupport::pdfWordBoxes(path);
  ASSERT_FALSE(ours.isEmpty());
  ASSERT_EQ(ours.size(), theirs.size());
  const double h = c.pdf.height;
  for (const Word& word : ours) {
    const QString text = word.text.normalized(QString::NormalizationForm_KC);
    const auto match = std::find_if(theirs.begin(), theirs.end(), [&](const testsupport::WordBox& b) {
      return b.text.normalized(QString::NormalizationForm_KC) == text;
    });
    ASSERT_NE(match, theirs.end()) << "word " << text.toStdString();
    const double dx = word.end.x - word.start.x, dy = word.end.y - word.start.y;
    if (std::abs(dx) >= std::abs(dy)) {
      EXPECT_NEAR(std::min(word.start.x, word.end.x), match->xMin, 0.5) << text.toStdString();
      EXPECT_NEAR(std::max(word.start.x, word.end.x), match->xMax, 0.5) << text.toStdString();
      EXPECT_GE(h - word.start.y, match->yMin - 0.5) << text.toStdString();
      EXPECT_LE(h - word.start.y, match->yMax + 0.5) << text.toStdString();
    } else {
      EXPECT_NEAR(std::min(h - word.start.y, h - word.end.y), match->yMin, 0.5) << text.toStdString();
      EXPECT_NEAR(std::max(h - word.start.y, h - word.end.y), match->yMax, 0.5) << text.toStdString();
      EXPECT_GE(word.start.x, match->xMin - 0.5) << text.toStdString();
      EXPECT_LE(word.start.x, match->xMax + 0.5) << text.toStdString();
    }
  }
}

TextPdf simple(const QByteArray& content, const QByteArray& font = pageTextHelvetica) {
  TextPdf pdf;
  pdf.content = content;
  pdf.fonts = {{"F1", font}};
  return pdf;
}

TextPdf type0() {
  // A composite font with two-byte codes, its widths from /W and its text
  // from a ToUnicode map (the program itself is not needed for positions).
  TextPdf pdf;
  pdf.content = "BT /C1 16 Tf 100 500 Td <0001000200030004> Tj [<0003> -2000 <00040001>] TJ ET";
  pdf.fonts = {{"C1", "<< /Type /Font /Subtype /Type0 /BaseFont /Helvetica /Encoding /Identity-H "
                      "/DescendantFonts [10 0 R] /ToUnicode 11 0 R >>"}};
  pdf.extraObjects = {
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Helvetica /CIDSystemInfo << /Registry (Adobe) /Ordering "
      "(Identity) /Supplement 0 >> /DW 1000 /W [1 [556 611] 3 4 722] /FontDescriptor 12 0 R >>",
      testsupport::streamObject(
          testsupport::toUnicodeMap({{1, QStringLiteral("A")}, {2, QStringLiteral("B")}, {3, QStringLiteral("C")},
                                     {4, QStringLiteral("D")}},
                                    2)),
      "<< /Type /FontDescriptor /FontName /Helvetica /Flags 32 /FontBBox [-166 -225 1000 931] /ItalicAngle 0 "
      "/Ascent 718 /Descent -207 /CapHeight 718 /StemV 88 >>"};
  return pdf;
}

TextPdf differences() {
  // Widths and an encoding of the document's own, with the standard
  // encoding's ligature code (174 = fi) and a Differences entry.
  QByteArray widths = "[";
  for (int c = 32; c <= 200; ++c) widths += QByteArray::number(c == 174 ? 556 : 400 + (c % 7) * 40) + " ";
  widths += "]";
  return simple("BT /F1 20 Tf 50 300 Td (of\256ce) Tj ( AB) Tj ET",
                "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 200 /Widths " + widths +
                    " /Encoding << /Differences [65 /B /A] >> >>");
}

TextPdf formsAndAnnotation() {
  // The page draws a form (its own matrix and fonts) scaled by cm, which
  // draws a form without resources of its own (it takes its parent's); an
  // annotation's appearance is fitted to its rectangle (twice its box).
  TextPdf pdf = simple("BT /F1 12 Tf 72 700 Td (Page words) Tj ET q 2 0 0 2 100 300 cm /Fm1 Do Q");
  pdf.resources = "/XObject << /Fm1 10 0 R >>";
  pdf.pageEntries = "/Annots [12 0 R]";
  pdf.extraObjects = {
      testsupport::streamObject("BT /T1 10 Tf 5 5 Td (Form text) Tj ET /Fm2 Do",
                                "/Type /XObject /Subtype /Form /BBox [0 0 200 100] /Matrix [1 0 0 1 20 10] "
                                "/Resources << /Font << /T1 " + timesWinAnsi + " >> /XObject << /Fm2 11 0 R >> >>"),
      testsupport::streamObject("BT /T1 8 Tf 0 30 Td (Inner form) Tj ET", "/Type /XObject /Subtype /Form /BBox [0 0 100 100]"),
      "<< /Type /Annot /Subtype /FreeText /Rect [300 500 500 540] /DA (/Helv 12 Tf 0 g) /Contents (Note) "
      "/AP << /N 13 0 R >> >>",
      testsupport::streamObject("BT /H1 12 Tf 2 5 Td (Annotated note) Tj ET",
                                "/Type /XObject /Subtype /Form /BBox [0 0 100 20] /Resources << /Font << /H1 " +
                                    pageTextHelvetica + " >> >>")};
  return pdf;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, PageTextTest,
    ::testing::Values(
        GlyphCase{"Kerning", simple("BT /F1 12 Tf 72 700 Td [(Hel) 30 (lo) -600 (Wor) -40 (ld) -900 (Kerned)] TJ ET")},
        GlyphCase{"ScaledSpacing",
                  simple("BT /F1 10 Tf 150 Tz 0.3 Tc 4 Tw 72 650 Td (Scaled text here) Tj 0 -20 Td 0 Tc 80 Tz (Next "
                         "line) Tj ET")},
        GlyphCase{"RotatedByTextMatrix", simple("BT /F1 14 Tf 0 1 -1 0 300 200 Tm (Rotated words) Tj ET")},
        GlyphCase{"RotatedByCtm", simple("q 0 -1 1 0 100 700 cm BT /F1 11 Tf 2 0 0 2 10 20 Tm (Down text) Tj ET Q")},
        GlyphCase{"QuoteOperators", simple("BT /F1 9 Tf 14 TL 60 400 Td (First) Tj (Second) ' 3 0.2 (Third line) \" ET",
                                           timesWinAnsi)},
        GlyphCase{"Rise", simple("BT /F1 12 Tf 72 100 Td 3 Ts (Raised) Tj -3 Ts ( Lowered) Tj ET")},
        GlyphCase{"Type0", type0()}, GlyphCase{"Ligatures", differences()},
        // The upper half of MacRomanEncoding: é, ß and ï (WinAnsi would read Ž, § and •).
        GlyphCase{"MacRoman", simple("BT /F1 16 Tf 72 500 Td (Caf\\216 Stra\\247e na\\225ve) Tj ET",
                                     "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /MacRomanEncoding >>")},
        GlyphCase{"FormsAndAnnotations", formsAndAnnotation()}),
    [](const auto& param) { return std::string(param.param.name); });

// A composite font in vertical writing: its glyphs advance down the page
// by /W2 and /DW2 (cid 2 800, cid 4 1200, the others 1000), kerned and
// spaced along the column.
TextPdf vertical(const QByteArray& encoding, const QList<QByteArray>& extra = {}) {
  TextPdf pdf;
  pdf.content = "BT /C1 16 Tf 300 700 Td <0001000200030004> Tj [1000 <0003> 2000 <00040001>] TJ 2 Tc 30 0 Td "
                "<00010002> Tj ET BT /C1 10 Tf 400 600 Td <000300020001> Tj ET";
  pdf.fonts = {{"C1", "<< /Type /Font /Subtype /Type0 /BaseFont /Helvetica /Encoding " + encoding +
                      " /DescendantFonts [10 0 R] /ToUnicode 11 0 R >>"}};
  pdf.extraObjects = {
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Helvetica /CIDSystemInfo << /Registry (Adobe) /Ordering "
      "(Identity) /Supplement 0 >> /DW 1000 /W [1 [556 611] 3 4 722] /DW2 [880 -1000] "
      "/W2 [2 [-800 300 880] 4 4 -1200 361 880] >>",
      testsupport::streamObject(
          testsupport::toUnicodeMap({{1, QStringLiteral("A")}, {2, QStringLiteral("B")}, {3, QStringLiteral("C")},
                                     {4, QStringLiteral("D")}},
                                    2))};
  pdf.extraObjects += extra;
  return pdf;
}

// Each word runs down its column as pdftotext places it. pdftotext boxes a
// vertical glyph by the em above the point it hangs from, so its word
// spans from one size above the first glyph's point to the last glyph's.
TEST(PageText, VerticalWritingAdvancesDownThePage) {
  const QByteArray embeddedMap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /TestV def /WMode 1 def\n"
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n1 begincidrange <0000> <FFFF> 0 endcidrange\n"
      "endcmap CMapName currentdict /CMap defineresource pop end end\n";
  const std::pair<const char*, TextPdf> cases[] = {
      {"Identity-V", vertical("/Identity-V")},
      {"an embedded map of writing mode 1",
       vertical("12 0 R", {testsupport::streamObject(embeddedMap, "/Type /CMap /CMapName /TestV /WMode 1")})},
  };
  for (const auto& [name, pdf] : cases) {
    SCOPED_TRACE(name);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vertical.pdf"));
    testsupport::writeFile(path, testsupport::makeTextPdf(pdf));
    const PageText page = readPageText(PdfDocument::open(path));
    EXPECT_TRUE(page.problems.isEmpty()) << page.problems.join(u'\n').toStdString();
    const QList<Word> ours = layerWords(page);
    const QList<testsupport::WordBox> theirs = testsupport::pdfWordBoxes(path);
    ASSERT_EQ(ours.size(), 5);
    ASSERT_EQ(ours.size(), theirs.size());
    const double h = pdf.height;
    for (const Word& word : ours) {
      const auto match = std::find_if(theirs.begin(), theirs.end(), [&](const testsupport::WordBox& b) {
        return b.text == word.text && std::abs(b.xMin - word.start.x) < 1;
      });
      ASSERT_NE(match, theirs.end()) << "word " << word.text.toStdString();
      EXPECT_NEAR(word.start.x, word.end.x, 1e-9) << word.text.toStdString();
      EXPECT_GT(word.start.y, word.end.y) << word.text.toStdString();
      EXPECT_NEAR(h - word.start.y - word.size, match->yMin, 0.5) << word.text.toStdString();
      EXPECT_NEAR(h - word.lastOrigin.y, match->yMax, 0.5) << word.text.toStdString();
    }
  }
}

// A form that draws itself, and forms nested past the limit (a chain of
// 40), end with a line each; the text before them is read.
TEST(PageText, FormsThatDrawThemselvesOrNestTooDeepAreNotFollowed) {
  TextPdf pdf = simple("/Fm1 Do /Deep Do");
  pdf.resources = "/XObject << /Fm1 10 0 R /Deep 11 0 R >>";
  auto form = [](int next) {
    return "/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /Font << /F1 " + pageTextHelvetica +
           " >> /XObject << /Next " + QByteArray::number(next) + " 0 R >> >>";
  };
  pdf.extraObjects = {testsupport::streamObject("BT /F1 10 Tf 0 0 Td (Loop) Tj ET /Next Do", form(10))};
  for (int k = 11; k <= 50; ++k) {
    pdf.extraObjects << testsupport::streamObject("BT /F1 10 Tf 0 0 Td (Deep) Tj ET q /Next Do Q", form(std::min(k + 1, 50)));
  }
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("forms.pdf"));
  testsupport::writeFile(path, testsupport::makeTextPdf(pdf));
  const PageText page = readPageText(PdfDocument::open(path));
  ASSERT_EQ(page.operations.size(), 1u + 32u);
  EXPECT_EQ(page.operations[0].entries[0].bytes, "Loop");
  EXPECT_EQ(page.operations[0].source, 1);
  EXPECT_EQ(page.operations[32].entries[0].bytes, "Deep");
  const QString problems = page.problems.join(u'\n');
  EXPECT_TRUE(problems.contains(QLatin1String("Form 10 draws itself and is not followed"))) << problems.toStdString();
  EXPECT_TRUE(problems.contains(QLatin1String("Forms nested deeper than 32 are not followed"))) << problems.toStdString();
}

// A small form drawn past the limit of drawings: the rest are not read.
TEST(PageText, FormsPastTheLimitOfDrawingsAreNotRead) {
  TextPdf pdf = simple("/Fm1 Do\n" + QByteArray("/Fm1 Do\n").repeated(100000));
  pdf.resources = "/XObject << /Fm1 10 0 R >>";
  pdf.extraObjects = {testsupport::streamObject("BT /F1 1 Tf (x) Tj ET", "/Type /XObject /Subtype /Form /BBox [0 0 1 1] "
                                                "/Resources << /Font << /F1 " + pageTextHelvetica + " >> >>")};
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("many.pdf"));
  testsupport::writeFile(path, testsupport::makeTextPdf(pdf));
  const PageText page = readPageText(PdfDocument::open(path));
  EXPECT_EQ(page.operations.size(), 100000u);
  EXPECT_EQ(page.problems, QStringList{QStringLiteral("Forms past 100000 drawings are not read")});
}

TEST(PageText, BadContentIsReportedNotFatal) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bad.pdf"));
  testsupport::writeFile(path, testsupport::makeTextPdf(simple(
                                   "Q Q BT BT /F9 12 Tf (lost) Tj /F1 12 Tf 10 10 Td (kept) Tj q q q [(a) (b) 5 5 5] TJ")));
  const PageText page = readPageText(PdfDocument::open(path));
  ASSERT_EQ(page.operations.size(), 2u);
  EXPECT_EQ(page.operations[0].entries[0].bytes, "kept");
  EXPECT_EQ(page.operations[1].entries.size(), 2u);
  const QString problems = page.problems.join(u'\n');
  EXPECT_TRUE(problems.contains(QLatin1String("Q without q"))) << problems.toStdString();
  EXPECT_TRUE(problems.contains(QLatin1String("F9"))) << problems.toStdString();
  EXPECT_TRUE(problems.contains(QLatin1String("unrestored"))) << problems.toStdString();
}

}  // namespace

TEST(TextFontWidths, ACompositeFontReadsAtMost65536WidthsInAll) {
  // Items and ranges are each within bounds, their sum is not: a few bytes
  // of ranges repeated stand for billions of entries. The widths read come
  // first; CID 5 keeps 500, and the last glyph of the code space too.
  TextPdf pdf;
  pdf.content = "BT /C1 10 Tf 0 0 Td <0005FFFF> Tj ET";
  pdf.fonts = {{"C1", "<< /Type /Font /Subtype /Type0 /BaseFont /Wide /Encoding /Identity-H /DescendantFonts [ << "
                      "/Type /Font /Subtype /CIDFontType2 /BaseFont /Wide /DW 1000 "
                      "/W [0 65535 500 0 65535 700 0 [600]] >> ] >>"}};
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("wide.pdf"));
  testsupport::writeFile(path, testsupport::makeTextPdf(pdf));
  const PageText page = readPageText(PdfDocument::open(path));
  const std::vector<PlacedGlyph> glyphs = placeGlyphs(page);
  ASSERT_EQ(glyphs.size(), 2u);
  EXPECT_NEAR(glyphs[0].end.x - glyphs[0].origin.x, 5, 1e-9) << "the entries past the limit are not read";
  EXPECT_NEAR(glyphs[1].end.x - glyphs[1].origin.x, 5, 1e-9);
  const QString problems = page.problems.join(u'\n');
  EXPECT_TRUE(problems.contains(QLatin1String("go beyond 65536 glyphs"))) << problems.toStdString();
}
