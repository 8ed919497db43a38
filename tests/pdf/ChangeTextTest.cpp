/*
 * Runs whole changeText jobs on small generated PDFs and judges the output with external tools:
 * qpdf for its structure, text and word boxes for what a reader sees. A typical test writes an
 * input, derives a replacement from the glyph positions found in it, gives that to a CPDF job with
 * readReplacements and then calls changeText. The replacements have to be read first, since a job
 * without any is refused. Other tests call openInput alone to see which embedded fonts land in the
 * Fonts folder, or split a Type 1 program into its portions.
 */
#include "pdf/CPDF.h"
#include "pdf/PdfNamedFont.h"

#include "support/ChildProcess.h"
#include "support/PdfChecks.h"
#include "support/TestSupport.h"
#include "support/TextPdf.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace pdf;

namespace {

// One of the standard fonts of PDF, usable without an embedded program or a width table. Its known
// widths are the base of the expected positions.
const QByteArray helvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
const QString dejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

// Supplies the input file, the replacement XML for a word in it, and the place of a word in the
// output. changeOf leaves the extent of the old word in wordStart and wordEnd, so tests that
// compare positions must call it before they read these two.
class ChangeText : public ::testing::Test {
 protected:
  // One word per operation: "Alpha ", "Beta", " Gamma" at (100, 500), 20 pt.
  QString writeLine(const QByteArray& content = "BT /F1 20 Tf 100 500 Td (Alpha ) Tj (Beta) Tj ( Gamma) Tj ET") {
    testsupport::TextPdf pdf;
    pdf.content = content;
    pdf.fonts = {{"F1", helvetica}};
    const QString path = dir.filePath(QStringLiteral("in.pdf"));
    testsupport::writeFile(path, testsupport::makeTextPdf(pdf));
    return path;
  }
  // The change of `word` (an operation of its own) into `replacement`.
  QByteArray changeOf(const QString& input, const QString& word, const QByteArray& extra) {
    // The positions come from the same reader that the job uses, so the replacement agrees with
    // the page to the four decimals written here.
    const PageText page = readPageText(PdfDocument::open(input));
    for (const TextOperation& op : page.operations) {
      // Compares the first string of the operation as a whole: "Beta" is found in writeLine's
      // default content, but would not be found inside "Alpha Beta Gamma".
      if (QString::fromLatin1(op.entries.front().bytes) != word) continue;
      QByteArray xs, ys;
      // The glyphs of this operation alone.
      PageText one;
      one.operations = {op};
      // placeGlyphs works on a page, so the operation is wrapped in a page of its own, which keeps
      // the glyphs of its neighbours out of the lists.
      for (const PlacedGlyph& g : placeGlyphs(one)) {
        xs += QByteArray::number(g.origin.x, 'f', 4) + ';';
        ys += QByteArray::number(g.origin.y, 'f', 4) + ';';
        // The extent grows over all calls in one test and is not reset, so it describes one word
        // only as long as changeOf is called for one word.
        wordStart = std::min(wordStart, g.origin.x);
        wordEnd = std::max(wordEnd, g.end.x);
      }
      xs.chop(1);
      ys.chop(1);
      return "<replacement orgtext=\"" + word.toUtf8() + "\" x=\"" + xs + "\" y=\"" + ys + "\" fontsize=\"20\" " + extra + "/>";
    }
    ADD_FAILURE() << "no operation shows " << word.toStdString();
    return {};
  }
  // Returns the first word with exactly this text. If there is none, the failure shows the text of
  // the page and the test goes on with an empty box.
  testsupport::WordBox wordOf(const QString& path, const QString& text) {
    for (const auto& w : testsupport::pdfWordBoxes(path)) {
      if (w.text == text) return w;
    }
    ADD_FAILURE() << "no word " << text.toStdString() << " in " << testsupport::pdfPageText(path, 1).toStdString();
    return {};
  }

  QTemporaryDir dir;
  // Start values outside any page, so that the first glyph replaces both.
  double wordStart = 1e9, wordEnd = -1e9;
};

struct TextPlacement {
  int type;
  const char* name;
  const char* text;  // narrower than "Beta"; fitted: a little wider
};

class Placements : public ChangeText, public ::testing::WithParamInterface<TextPlacement> {};

// Beta is 2057 units wide, 41.14 points at 20 points, and runs from 156.70 to 197.84. Omi takes
// 36.66 points: type 0 starts it at 156.70, type 1 at 161.18 so that it ends with the old word,
// and type 4 at 158.94. Type 2 squeezes the 42.22 points of Omit into the old 41.14.
TEST_P(Placements, TheNewTextStandsWhereItsTypeSays) {
  const QString input = writeLine();
  const QString output = dir.filePath(QStringLiteral("out.pdf"));
  CPDF job;
  const QString text = QLatin1String(GetParam().text);
  job.readReplacements(changeOf(input, QStringLiteral("Beta"),
                                "newtext=\"" + text.toUtf8() + "\" replacementtype=\"" +
                                    QByteArray::number(GetParam().type) + "\""));
  job.changeText(input, output);
  EXPECT_EQ(testsupport::qpdfCheckFailure(output), QString());
  EXPECT_TRUE(job.warnings().isEmpty()) << job.warnings().toStdString();
  const auto word = wordOf(output, text);
  // The old width is known because changeOf has run above.
  const double oldWidth = wordEnd - wordStart, newWidth = word.xMax - word.xMin;
  switch (GetParam().type) {
    case 1: EXPECT_NEAR(word.xMax, wordEnd, 0.5); break;
    case 4: EXPECT_NEAR((word.xMin + word.xMax) / 2, (wordStart + wordEnd) / 2, 0.5); break;
    case 2:
      EXPECT_NEAR(word.xMin, wordStart, 0.5);
      EXPECT_NEAR(word.xMax, wordEnd, 0.5);
      break;
    default:
      EXPECT_NEAR(word.xMin, wordStart, 0.5);
      // Omi is about 4.5 points narrower than Beta. The margin of 2 shows that it was not
      // stretched to the old width.
      EXPECT_LT(newWidth, oldWidth - 2);  // natural width
  }
  // The words around it stay where they were.
  const auto alpha = wordOf(output, QStringLiteral("Alpha"));
  EXPECT_NEAR(alpha.xMin, 100, 0.5);
  const auto gamma = wordOf(output, QStringLiteral("Gamma"));
  // The operation starts with a space, 278 units or 5.56 points at this size, so the visible word
  // begins that much after the end of the old one.
  EXPECT_NEAR(gamma.xMin, wordEnd + 5.56, 0.5);
}

// The name of each placement becomes the suffix of its test, so it must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Types, Placements,
                         ::testing::Values(TextPlacement{0, "Left", "Omi"}, TextPlacement{1, "Right", "Omi"},
                                           TextPlacement{2, "Fitted", "Omit"}, TextPlacement{4, "Centred", "Omi"}),
                         [](const auto& param) { return std::string(param.param.name); });

// The changed word lies in the middle of one operation, so the text before and after it has to
// survive the cut. The second replacement has no orgtext: it is put at newx and newy and needs a
// width, as it has no glyph positions to take one from.
TEST_F(ChangeText, ANewFontGetsAPieceOfItsOwnAndNewTextsArePlaced) {
  const QString input = writeLine("BT /F1 20 Tf 100 500 Td (Alpha Beta Gamma) Tj ET");
  const QString output = dir.filePath(QStringLiteral("out.pdf"));
  CPDF job;
  const PageText page = readPageText(PdfDocument::open(input));
  const auto glyphs = placeGlyphs(page);
  QByteArray xs;
  // "Alpha " takes the indices 0 to 5, so 6 to 9 are the letters of Beta.
  for (int i = 6; i < 10; ++i) xs += QByteArray::number(glyphs[std::size_t(i)].origin.x, 'f', 4) + (i < 9 ? ";" : "");
  job.readReplacements("<r><replacement orgtext=\"Beta\" newtext=\"Delta\" newfontname=\"DejaVu Sans,Bold\" x=\"" + xs +
                       "\" y=\"500;500;500;500\"/><replacement newtext=\"Placed here\" newx=\"300\" newy=\"200\" "
                       "width=\"100\" newfontsize=\"14\" newfontname=\"Times-Roman\" newcolor=\"255\"/></r>");
  job.changeText(input, output);
  EXPECT_EQ(testsupport::qpdfCheckFailure(output), QString());
  EXPECT_EQ(testsupport::pdfPageText(output, 1), QStringLiteral("Alpha Delta Gamma\n\nPlaced here"));
  EXPECT_NEAR(wordOf(output, QStringLiteral("Delta")).xMin, glyphs[6].origin.x, 0.5);
  EXPECT_NEAR(wordOf(output, QStringLiteral("Placed")).xMin, 300, 0.5);
  EXPECT_NEAR(wordOf(output, QStringLiteral("Alpha")).xMin, 100, 0.5);
}

// A font that cannot be found is no failure of the job: nothing is thrown, the output is written,
// and the two warnings tell what was left undone.
TEST_F(ChangeText, AMissingFontWarnsAndLeavesTheTextAlone) {
  const QString input = writeLine();
  const QString output = dir.filePath(QStringLiteral("out.pdf"));
  CPDF job;
  job.readReplacements(changeOf(input, QStringLiteral("Beta"), "newtext=\"Zeta\" newfontname=\"NoSuchFontAtAll\""));
  job.changeText(input, output);
  EXPECT_TRUE(job.warnings().contains(QLatin1String("Font NoSuchFontAtAll not found\n"))) << job.warnings().toStdString();
  // The 1 is the first digit of the x position of the change, about 156.7, and not a count. The
  // form test further down shows the whole pattern.
  EXPECT_TRUE(job.warnings().contains(QLatin1String("change not applied : 1"))) << job.warnings().toStdString();
  EXPECT_EQ(testsupport::pdfPageText(output, 1), QStringLiteral("Alpha Beta Gamma"));
}

// Text a form draws is read, not rewritten: a change of it is reported as
// not applied, and the form stays as it was.
TEST_F(ChangeText, TextInAFormIsReadButNotChanged) {
  // The extra objects are numbered from 10 in the order of the list, here and in the tests below.
  // The references in the resources and font dictionaries depend on that.
  testsupport::TextPdf pdf;
  pdf.content = "/Fm1 Do";
  pdf.fonts = {{"F1", helvetica}};
  pdf.resources = "/XObject << /Fm1 10 0 R >>";
  pdf.extraObjects = {testsupport::streamObject("BT /F1 20 Tf 100 500 Td (Beta) Tj ET",
                                                "/Type /XObject /Subtype /Form /BBox [0 0 600 600]")};
  const QString input = dir.filePath(QStringLiteral("in.pdf"));
  testsupport::writeFile(input, testsupport::makeTextPdf(pdf));
  const PageText page = readPageText(PdfDocument::open(input));
  ASSERT_EQ(page.operations.size(), 1u);
  // The text belongs to the form and not to the page's own content, and source tells the two
  // apart.
  EXPECT_EQ(page.operations[0].source, 1);
  const QString output = dir.filePath(QStringLiteral("out.pdf"));
  CPDF job;
  // This works because the reader goes into forms, so changeOf finds the word there.
  job.readReplacements(changeOf(input, QStringLiteral("Beta"), "newtext=\"Zeta\""));
  job.changeText(input, output);
  EXPECT_TRUE(job.warnings().contains(QLatin1String("change not applied : 100,500 Beta"))) << job.warnings().toStdString();
  EXPECT_EQ(testsupport::pdfPageText(output, 1), QStringLiteral("Beta"));
}

// A change in a column of vertical writing: the new letters in a font
// loaded by name stand one below the other, each centred on the column,
// one em apart, where the old ones stood.
TEST_F(ChangeText, AChangeInVerticalWritingRunsDownTheColumn) {
  // Each code has two bytes. In vertical writing a glyph without metrics of its own moves down by
  // one em, 20 points here, so the four letters stand at y 700, 680, 660 and 640. The ToUnicode
  // map, object 10, makes them readable as A to D.
  testsupport::TextPdf pdf;
  pdf.content = "BT /C1 20 Tf 300 700 Td <0001000200030004> Tj ET";
  pdf.fonts = {{"C1", "<< /Type /Font /Subtype /Type0 /BaseFont /Helvetica /Encoding /Identity-V "
                      "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Helvetica /CIDSystemInfo "
                      "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 600 >>] /ToUnicode 10 0 R >>"}};
  pdf.extraObjects = {testsupport::streamObject(testsupport::toUnicodeMap(
      {{1, QStringLiteral("A")}, {2, QStringLiteral("B")}, {3, QStringLiteral("C")}, {4, QStringLiteral("D")}}, 2))};
  const QString input = dir.filePath(QStringLiteral("in.pdf"));
  testsupport::writeFile(input, testsupport::makeTextPdf(pdf));
  const QString output = dir.filePath(QStringLiteral("out.pdf"));
  CPDF job;
  // B and C are the second and third letter, at 680 and 660. The rotation is minus a quarter turn
  // in radians, the direction in which the column runs.
  job.readReplacements("<replacement orgtext=\"BC\" newtext=\"XY\" x=\"300;300\" y=\"680;660\" rotation=\"-1.5708\" "
                       "fontsize=\"20\"/>");
  job.changeText(input, output);
  EXPECT_TRUE(job.warnings().isEmpty()) << job.warnings().toStdString();
  EXPECT_EQ(testsupport::qpdfCheckFailure(output), QString());
  // Letters that stand one below the other are listed as separate words, so four boxes are
  // expected, from the top down.
  const QList<testsupport::WordBox> words = testsupport::pdfWordBoxes(output);
  ASSERT_EQ(words.size(), 4);
  const QString letters = QStringLiteral("AXYD");
  for (int i = 0; i < 4; ++i) {
    const testsupport::WordBox& w = words[i];
    EXPECT_EQ(w.text, letters.mid(i, 1));
    EXPECT_NEAR((w.xMin + w.xMax) / 2, 300, 0.5) << w.text.toStdString();
    if (i > 0) {
      // yMax grows down the page in these boxes. The steps from A to X and from Y to D also tie
      // the new letters to the old ones around them.
      EXPECT_NEAR(w.yMax - words[i - 1].yMax, 20, 0.5) << w.text.toStdString();
    }
  }
}

TEST_F(ChangeText, FailuresLeaveNoOutput) {
  const QString input = writeLine();
  const QString output = dir.filePath(QStringLiteral("out.pdf"));
  {
    CPDF job;
    try {
      // The input is good here; the job is refused for the missing replacements alone.
      job.changeText(input, output);
      FAIL();
    } catch (const TextJobError& e) {
      EXPECT_EQ(e.text(), QStringLiteral("No changes"));
    }
  }
  const QString notPdf = dir.filePath(QStringLiteral("text.pdf"));
  testsupport::writeFile(notPdf, "just text");
  // A file that is no PDF and a file that does not exist are reported with the same message.
  for (const QString& source : {notPdf, dir.filePath(QStringLiteral("missing.pdf"))}) {
    CPDF job;
    // The change is taken from the good input. Without it the job would stop at "No changes" and
    // never reach the file that is tested.
    job.readReplacements(changeOf(input, QStringLiteral("Beta"), "newtext=\"X\""));
    try {
      job.changeText(source, output);
      FAIL();
    } catch (const TextJobError& e) {
      EXPECT_EQ(e.text(), QStringLiteral("Could not open input file %1").arg(source));
    }
  }
  CPDF job;
  job.readReplacements(changeOf(input, QStringLiteral("Beta"), "newtext=\"X\""));
  // The folder "none" does not exist, and the job must neither create it nor leave a file behind.
  const QString noFolder = dir.filePath(QStringLiteral("none/out.pdf"));
  EXPECT_THROW(job.changeText(input, noFolder), TextJobError);
  // The jobs above were given this path too, so one check covers them all.
  EXPECT_FALSE(QFile::exists(output));
  EXPECT_FALSE(QFile::exists(noFolder));
}

TEST_F(ChangeText, GreekTextChoosesItsCodePage) {
  const QString input = writeLine();
  const QString output = dir.filePath(QStringLiteral("out.pdf"));
  CPDF job;
  // The escapes are the UTF-8 bytes of five Greek letters, two bytes for each.
  job.readReplacements(changeOf(input, QStringLiteral("Beta"), "newtext=\"\xce\x91\xce\xb8\xce\xae\xce\xbd\xce\xb1\" newfontname=\"DejaVu Sans\""));
  job.changeText(input, output);
  // 1253 is the Windows code page for Greek. Nothing in the replacement names it, so it has to
  // follow from the letters.
  EXPECT_EQ(job.codePage(), 1253);
  EXPECT_EQ(testsupport::qpdfCheckFailure(output), QString());
  // The same Unicode letters must come back out of the page, so the codes written for them need a
  // correct mapping, not just the right shapes.
  EXPECT_TRUE(testsupport::pdfPageText(output, 1).contains(QString::fromUtf8("\xce\x91\xce\xb8\xce\xae\xce\xbd\xce\xb1")))
      << testsupport::pdfPageText(output, 1).toStdString();
}

TEST_F(ChangeText, AChangeAcrossTwoOperationsIsAppliedOnce) {
  // "Hello" is spread over both operations: three letters in the first, two in the second, which
  // also holds text that must stay.
  const QString input = writeLine("BT /F1 20 Tf 100 500 Td (Hel) Tj (lo World) Tj ET");
  const QString output = dir.filePath(QStringLiteral("out.pdf"));
  // The glyphs of the whole page are placed here, because changeOf covers one operation and this
  // word needs two. The indices 0 to 4 run across the border between them.
  const auto glyphs = placeGlyphs(readPageText(PdfDocument::open(input)));
  QByteArray xs;
  for (int i = 0; i < 5; ++i) xs += QByteArray::number(glyphs[std::size_t(i)].origin.x, 'f', 4) + (i < 4 ? ";" : "");
  CPDF job;
  job.readReplacements("<replacement orgtext=\"Hello\" newtext=\"Howdy\" x=\"" + xs + "\" y=\"500;500;500;500;500\"/>");
  job.changeText(input, output);
  // Both operations hold a part of the change. Were it applied to each, Howdy would appear twice;
  // were the second left alone, its "lo" would remain.
  EXPECT_EQ(testsupport::pdfPageText(output, 1), QStringLiteral("Howdy World"));
  EXPECT_TRUE(job.warnings().isEmpty()) << job.warnings().toStdString();
}

TEST_F(ChangeText, EmbeddedFontsAreExtractedOnceAndSubsetsAreSkipped) {
  QFile font(dejaVu);
  ASSERT_TRUE(font.open(QIODevice::ReadOnly));
  const QByteArray program = font.readAll();
  const QString path = dir.filePath(QStringLiteral("fonts.pdf"));
  // The file holds DejaVuSans whole and a bold font whose name carries the tag ABCDEF, which marks
  // it as a subset.
  testsupport::writeFile(path, testsupport::embeddedFontPdf(program, "ABCDEF"));
  const QString fonts = dir.filePath(QStringLiteral("Fonts"));
  // The second pass uses a new job, so nothing but the folder tells it of the first. The warning
  // comes again, and the folder still ends up with one file.
  for (int pass = 0; pass < 2; ++pass) {
    CPDF job(FontSettings{fonts, {}, {}});
    job.openInput(path);
    EXPECT_EQ(job.warnings(),
              QStringLiteral("Font DejaVuSans-Bold is embedded as subset and cannot be extracted\n"));
  }
  EXPECT_EQ(QDir(fonts).entryList(QDir::Files), QStringList{QStringLiteral("DejaVuSans.ttf")});
  // The extracted file equals the embedded program byte for byte.
  EXPECT_EQ(testsupport::readFile(fonts + QStringLiteral("/DejaVuSans.ttf")), program);

  CPDF job(FontSettings{fonts, {}, {}});
  const QString text = dir.filePath(QStringLiteral("plain.txt"));
  testsupport::writeFile(text, "no pdf");
  try {
    // openInput has its own message for a damaged file, different from the one changeText gives,
    // and the error is marked with failNow.
    job.openInput(text);
    FAIL();
  } catch (const TextJobError& e) {
    EXPECT_EQ(e.text(), QStringLiteral("Could not open PDF %1: the file is damaged").arg(text));
    EXPECT_TRUE(e.failNow());
  }
}

// Fonts that only a form (inside a form) or an annotation's appearance
// uses are the document's fonts too.
TEST_F(ChangeText, FontsOfFormsAndAppearancesAreExtracted) {
  QFile font(dejaVu);
  ASSERT_TRUE(font.open(QIODevice::ReadOnly));
  const QByteArray program = font.readAll();
  // Both fonts are direct dictionaries around the same program, object 10. They differ in BaseFont
  // alone, and that name becomes the file name.
  auto trueType = [](const QByteArray& name) {
    return "<< /Type /Font /Subtype /TrueType /BaseFont /" + name +
           " /FirstChar 32 /LastChar 32 /Widths [500] /FontDescriptor << /Type /FontDescriptor /Flags 32 /FontFile2 "
           "10 0 R >> >>";
  };
  testsupport::TextPdf pdf;
  // The page draws object 11, whose resources hold no font but a second form, object 12, and that
  // one names InForm. The appearance of the annotation is object 13 and names InNote. The search
  // therefore has to follow nested forms and also look outside the page's content.
  pdf.content = "/Fm1 Do";
  pdf.resources = "/XObject << /Fm1 11 0 R >>";
  pdf.pageEntries = "/Annots [<< /Type /Annot /Subtype /FreeText /Rect [0 0 10 10] /AP << /N 13 0 R >> >>]";
  pdf.extraObjects = {
      testsupport::streamObject(program, "/Length1 " + QByteArray::number(program.size())),
      testsupport::streamObject("/Fm2 Do", "/Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /Fm2 12 0 R >> >>"),
      testsupport::streamObject("", "/Subtype /Form /BBox [0 0 1 1] /Resources << /Font << /F1 " + trueType("InForm") + " >> >>"),
      testsupport::streamObject("", "/Subtype /Form /BBox [0 0 1 1] /Resources << /Font << /F1 " + trueType("InNote") + " >> >>")};
  const QString path = dir.filePath(QStringLiteral("forms.pdf"));
  testsupport::writeFile(path, testsupport::makeTextPdf(pdf));
  const QString fonts = dir.filePath(QStringLiteral("Fonts"));
  CPDF job(FontSettings{fonts, {}, {}});
  job.openInput(path);
  // entryList sorts by name, so the expected order does not depend on which font was extracted
  // first.
  EXPECT_EQ(QDir(fonts).entryList(QDir::Files), (QStringList{QStringLiteral("InForm.ttf"), QStringLiteral("InNote.ttf")}));
}

// The document's own Type 1 font, not installed: extracted into the Fonts
// folder, found there by fontconfig, and embedded whole for the new text.
TEST_F(ChangeText, AType1FontThatFontconfigFindsIsEmbedded) {
  QByteArray program = testsupport::readFile(QStringLiteral("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1"));
  ASSERT_FALSE(program.isEmpty());
  // A family of its own (the clear text is not encrypted), so that no
  // installed font answers for it.
  qsizetype clear = program.indexOf("eexec") + 6;
  // The clear text ends with the word eexec and the one line end after it, hence 5 + 1 bytes. What
  // follows is encrypted and must be kept unchanged.
  const QByteArray head = program.left(clear);
  QByteArray renamed = head;
  renamed.replace("(Nimbus Sans)", "(VandrelTypeOne)").replace("/NimbusSans-Regular", "/VandrelTypeOne");
  program = renamed + program.mid(clear);
  // The new names have other lengths than the old ones, so the end of the clear text is measured
  // again.
  clear = renamed.size();
  // The last portion of a Type 1 program consists of lines of zeros before cleartomark. The loop
  // steps back over them to the end of the encrypted portion.
  qsizetype trailer = program.lastIndexOf("cleartomark");
  while (program[trailer - 1] == '0' || program[trailer - 1] == '\r' || program[trailer - 1] == '\n') --trailer;
  testsupport::TextPdf pdf;
  pdf.content = "BT /F1 20 Tf 100 500 Td (Alpha ) Tj (Beta) Tj ( Gamma) Tj ET";
  // The codes 32 to 126 need 126 - 32 + 1 = 95 widths.
  pdf.fonts = {{"F1", "<< /Type /Font /Subtype /Type1 /BaseFont /VandrelTypeOne /FirstChar 32 /LastChar 126 /Widths [" +
                          QByteArray("556 ").repeated(95) +
                          "] /FontDescriptor << /Type /FontDescriptor /FontName /VandrelTypeOne /Flags 32 /FontBBox "
                          "[-200 -300 1000 1000] /ItalicAngle 0 /Ascent 700 /Descent -200 /CapHeight 700 /StemV 80 "
                          "/FontFile 10 0 R >> >>"}};
  // The three lengths must add up to the size of the program: clear text up to the moved border,
  // encrypted text up to the zeros, and the rest.
  pdf.extraObjects = {testsupport::streamObject(program, "/Length1 " + QByteArray::number(clear) + " /Length2 " +
                                                             QByteArray::number(trailer - clear) + " /Length3 " +
                                                             QByteArray::number(program.size() - trailer))};
  const QString input = dir.filePath(QStringLiteral("in.pdf"));
  testsupport::writeFile(input, testsupport::makeTextPdf(pdf));
  const QString output = dir.filePath(QStringLiteral("out.pdf"));
  const QString fonts = dir.filePath(QStringLiteral("Fonts"));
  CPDF job(FontSettings{fonts, {}, {}});
  // No newfontname is given, so the new text uses the font of the word it replaces.
  job.readReplacements(changeOf(input, QStringLiteral("Beta"), "newtext=\"Zeta\""));
  job.changeText(input, output);
  EXPECT_TRUE(job.warnings().isEmpty()) << job.warnings().toStdString();
  // The program was embedded as plain portions and is saved with the file type .pfb.
  EXPECT_TRUE(QFile::exists(fonts + QStringLiteral("/VandrelTypeOne.pfb")));
  EXPECT_EQ(testsupport::qpdfCheckFailure(output), QString());
  EXPECT_TRUE(testsupport::pdfPageText(output, 1).contains(QLatin1String("Zeta"))) << testsupport::pdfPageText(output, 1).toStdString();
  // The document's font and the new text's, each Type 1 and embedded.
  const auto listing = testsupport::runProgram(QStringLiteral("pdffonts"), {output});
  // Matches the columns of pdffonts for name, type, encoding and embedding. The name is anchored
  // at the start of the line, so a font with a subset tag before its name would not count, which
  // shows that the program was embedded whole.
  const QRegularExpression embedded(QStringLiteral("^VandrelTypeOne +Type 1 +\\S+ +yes"), QRegularExpression::MultilineOption);
  EXPECT_EQ(QString::fromUtf8(listing.output).count(embedded), 2) << listing.output.toStdString();
}

// One Type 1 font as .pfb segments, as clear text with binary encrypted
// text, and with hexadecimal encrypted text: the same program to embed.
TEST(Type1Program, PfbPfaAndBinaryFilesGiveTheSamePortions) {
  const QByteArray pfb = testsupport::readFile(QStringLiteral("/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb"));
  const QByteArray binary = testsupport::readFile(QStringLiteral("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1"));
  ASSERT_FALSE(pfb.isEmpty());
  ASSERT_FALSE(binary.isEmpty());
  // The .pfb's segments: 896 bytes of clear text, 102,573 encrypted, 532
  // of trailer; the .t1 file holds the same font in those portions.
  QByteArray hex;
  // The hexadecimal form doubles the encrypted portion to 205,146 digits, which are broken into
  // lines of 64 as in a .pfa file.
  const QByteArray encrypted = binary.mid(896, 102573).toHex();
  for (qsizetype at = 0; at < encrypted.size(); at += 64) hex += encrypted.mid(at, 64) + '\n';
  // The clear text and the trailer are the same bytes in the second and third file; the encoding
  // of the middle portion is the only difference.
  const QByteArray files[] = {pfb, binary, binary.left(896) + hex + binary.mid(896 + 102573)};
  for (const QByteArray& file : files) {
    const auto program = type1Program(file);
    ASSERT_TRUE(program);
    // The .pfb is a separate file, so its bytes are not compared with the .t1 file, just its
    // portion lengths. Comparing addresses works because the loop takes the elements by reference.
    if (&file != &files[0]) {
      EXPECT_EQ(program->first, binary);
    }
    EXPECT_EQ(program->second.clearText, 896);
    EXPECT_EQ(program->second.encrypted, 102573);
    EXPECT_EQ(program->second.trailer, 532);
  }
  EXPECT_FALSE(type1Program("not a font"));
  // 100 bytes end inside the first segment, which announces 896, so the cut file gives no program.
  EXPECT_FALSE(type1Program(pfb.left(100)));
}

TEST_F(ChangeText, FontsOfAResourceDictionaryThatPagesShareAreExtractedOnce) {
  QFile font(dejaVu);
  ASSERT_TRUE(font.open(QIODevice::ReadOnly));
  const QByteArray program = font.readAll();
  // Three pages name one resource dictionary, whose font is direct: it has
  // no object number to be known by.
  testsupport::TextPdf pdf;
  pdf.pages = 3;
  pdf.content = "BT /F1 12 Tf 10 10 Td (a) Tj ET";
  pdf.fonts = {{"F1", "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 32 /LastChar 32 /Widths [500]"
                      " /FontDescriptor << /Type /FontDescriptor /Flags 32 /FontFile2 10 0 R >> >>"}};
  pdf.extraObjects = {testsupport::streamObject(program, "/Length1 " + QByteArray::number(program.size()))};
  const QString path = dir.filePath(QStringLiteral("shared.pdf"));
  testsupport::writeFile(path, testsupport::makeTextPdf(pdf));
  // The log is counted and not the files: three extractions under one name could still leave a
  // single file. The list is declared before the job, because the callback holds a reference to
  // it.
  QStringList extractions;
  CPDF job(FontSettings{dir.filePath(QStringLiteral("Fonts")), {}, {}}, [&](const QString& line) {
    if (line.contains(QLatin1String(" filename "))) extractions << line;
  });
  // The font is reached once from each of the three pages, and its program is object 10 every
  // time, so a single extraction line is expected.
  job.openInput(path);
  EXPECT_EQ(extractions.size(), 1) << extractions.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
