// Small crafted documents that ask the text layer for more work than any
// real one: each fails at once with the cap it passed, or, where the work is
// shared (one /W or ToUnicode object named by many fonts, fonts that embed
// nothing), is read without reaching a cap.
#include "pdf/CPDF.h"
#include "pdf/DocumentBudget.h"
#include "pdf/PdfError.h"
#include "pdf/PdfPageText.h"

#include "support/TestSupport.h"
#include "support/TextPdf.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace pdf;
using testsupport::TextPdf;

namespace {

const QByteArray budgetHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// A composite font whose descendant gives its widths as `widths` (an array
// or a reference) and whose text map is `toUnicode` (a reference, or none).
QByteArray budgetCompositeFont(int i, const QByteArray& widths, const QByteArray& toUnicode = {}) {
  return "<< /Type /Font /Subtype /Type0 /BaseFont /C" + QByteArray::number(i) + " /Encoding /Identity-H " +
         (toUnicode.isEmpty() ? QByteArray() : "/ToUnicode " + toUnicode + " ") +
         "/DescendantFonts [ << /Type /Font /Subtype /CIDFontType2 /BaseFont /C" + QByteArray::number(i) +
         " /DW 1000 /W " + widths + " >> ] >>";
}

// Page 1 selects each of `count` fonts made by `font` once.
TextPdf budgetFonts(int count, const std::function<QByteArray(int)>& font) {
  TextPdf pdf;
  pdf.content = "BT\n";
  for (int i = 0; i < count; ++i) {
    const QByteArray name = "F" + QByteArray::number(i);
    pdf.fonts.append({name, font(i)});
    pdf.content += "/" + name + " 10 Tf <0005> Tj\n";
  }
  pdf.content += "ET";
  return pdf;
}

// A ToUnicode map of 2,000 single codes: a thousand fonts that each read
// their own would pass the cap of map entries.
QByteArray budgetToUnicode() {
  QByteArray map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
  for (int block = 0; block < 20; ++block) {
    map += "100 beginbfchar\n";
    for (int k = 0; k < 100; ++k) {
      const int code = block * 100 + k;
      map += "<" + QByteArray::number(code, 16).rightJustified(4, '0') + "> <0041>\n";
    }
    map += "endbfchar\n";
  }
  return map + "endcmap CMapName currentdict /CMap defineresource pop end end";
}

struct BudgetCase {
  const char* name;
  TextPdf pdf;
  const char* reason;  // empty: read without passing a cap
};

std::vector<BudgetCase> budgetPageCases() {
  std::vector<BudgetCase> cases;
  cases.push_back({"fonts-past-the-cap", budgetFonts(DocumentBudget::maxFonts + 1, [](int) { return budgetHelvetica; }),
                   "the document has more than 2048 fonts"});
  cases.push_back({"widths-past-the-cap", budgetFonts(40, [](int i) { return budgetCompositeFont(i, "[0 65535 500]"); }),
                   "the fonts of the document give more than 2097152 widths"});
  // One /W object and one map named by every font: each read once.
  TextPdf shared = budgetFonts(1000, [](int i) { return budgetCompositeFont(i, "10 0 R", "11 0 R"); });
  shared.extraObjects = {"[0 65535 500]", testsupport::streamObject(budgetToUnicode())};
  cases.push_back({"shared-widths-and-map", shared, ""});
  // A form of 1,700 bytes that shows no text, drawn 100,000 times.
  TextPdf forms;
  forms.content = QByteArray("/Fm1 Do\n").repeated(100000);
  forms.resources = "/XObject << /Fm1 10 0 R >>";
  forms.extraObjects = {testsupport::streamObject(QByteArray("q 1 0 0 1 0 0 cm Q ").repeated(85),
                                                  "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /Font << /F1 " +
                                                      budgetHelvetica + " >> >>")};
  cases.push_back({"form-drawn-100000-times", forms,
                   "the content to read for text (forms count each time they are drawn) passes 16777216 bytes"});
  return cases;
}

TEST(DocumentBudget, CraftedPagesFailWithTheCapTheyPass) {
  QTemporaryDir dir;
  for (const BudgetCase& c : budgetPageCases()) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QLatin1String(c.name) + QStringLiteral(".pdf"));
    testsupport::writeFile(path, testsupport::makeTextPdf(c.pdf));
    EXPECT_LT(QFileInfo(path).size(), 2 * 1024 * 1024) << "the input is small";
    const PdfDocument document = PdfDocument::open(path);
    if (*c.reason == 0) {
      EXPECT_NO_THROW(readPageText(document));
      continue;
    }
    try {
      readPageText(document);
      ADD_FAILURE() << "read in full";
    } catch (const DocumentTooLarge& e) {
      EXPECT_EQ(e.text(), QLatin1String(c.reason));
    }
  }
}

// Font extraction builds only the fonts that embed a program: thousands that
// embed nothing cost no font's build (their widths would pass the cap), and
// thousands that embed one fail with the cap.
TEST(DocumentBudget, FontExtractionBuildsOnlyEmbeddingFontsAndFailsPastTheCap) {
  QTemporaryDir dir;
  const FontSettings settings{dir.filePath(QStringLiteral("Fonts")), {}, {}};
  const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
  testsupport::writeFile(plain, testsupport::makeTextPdf(budgetFonts(3000, [](int i) {
                           return budgetCompositeFont(i, "[0 65535 500]");
                         })));
  CPDF plainJob(settings);
  EXPECT_TRUE(plainJob.openInput(plain));

  TextPdf embedding = budgetFonts(DocumentBudget::maxFonts + 1, [](int i) {
    return "<< /Type /Font /Subtype /Type1 /BaseFont /E" + QByteArray::number(i) +
           " /FontDescriptor << /Type /FontDescriptor /Flags 32 /FontFile3 10 0 R >> >>";
  });
  embedding.extraObjects = {testsupport::streamObject("not really a font program", "/Subtype /Type1C")};
  const QString many = dir.filePath(QStringLiteral("embedding.pdf"));
  testsupport::writeFile(many, testsupport::makeTextPdf(embedding));
  CPDF job(settings);
  try {
    job.openInput(many);
    ADD_FAILURE() << "every font was extracted";
  } catch (const DocumentTooLarge& e) {
    EXPECT_EQ(e.text(), QStringLiteral("the document has more than 2048 fonts"));
  }
  // A stop asked for ends the extraction before the next font.
  int asked = 0;
  CPDF stopped(settings);
  EXPECT_FALSE(stopped.openInput(many, [&asked] { return ++asked > 3; }));
  EXPECT_EQ(asked, 4);
}

}  // namespace
