// What the preflight reads of a PDF (fonts and whether they are embedded,
// images and their colour spaces, forms followed once) and the text
// documents it writes as reports.
#include "pdf/PdfInspection.h"
#include "pdf/PdfTextDocument.h"

#include "support/PdfChecks.h"
#include "support/PdfFixture.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <map>

#include <gtest/gtest.h>

using namespace pdf;

namespace {

// Fonts are compared as an ordered vector, so this fixes the order in which inspectResources lists
// them as well as their names. A font reported twice would make the vector longer and fail.
TEST(PdfInspection, FindsEachFontAndImageOnceWithItsKind) {
  const auto document = PdfDocument::fromBytes(testsupport::makeResourcePdf(), QStringLiteral("resources"));
  const PdfResourceUse use = inspectResources(document);
  std::vector<std::pair<QString, bool>> fonts;
  for (const FontUse& font : use.fonts) {
    EXPECT_EQ(font.page, 1);
    fonts.emplace_back(font.name, font.embedded);
  }
  const std::vector<std::pair<QString, bool>> expectedFonts{{QStringLiteral("Helvetica"), false},
                                                            {QStringLiteral("EmbeddedSans"), true},
                                                            {QStringLiteral("CidSans"), true},
                                                            {QStringLiteral("F4"), true},
                                                            {QStringLiteral("Courier"), false}};
  EXPECT_EQ(fonts, expectedFonts);
  std::vector<std::tuple<QString, QString, bool>> images;
  for (const ImageUse& image : use.images) images.emplace_back(image.name, image.colourSpace, image.rgb);
  // The rgb flag is not a test for the name DeviceRGB: the fixture's ICCBased and Indexed images
  // count as RGB as well, the CMYK and grey ones do not.
  const std::vector<std::tuple<QString, QString, bool>> expectedImages{
      {QStringLiteral("Cmyk"), QStringLiteral("DeviceCMYK"), false},
      {QStringLiteral("Grey"), QStringLiteral("DeviceGray"), false},
      {QStringLiteral("Icc"), QStringLiteral("ICCBased"), true},
      {QStringLiteral("Palette"), QStringLiteral("Indexed"), true},
      {QStringLiteral("Rgb"), QStringLiteral("DeviceRGB"), true}};
  // Sorting makes the order of discovery irrelevant, so the expected list has to stay in ascending
  // order by name.
  std::sort(images.begin(), images.end());
  EXPECT_EQ(images, expectedImages);
}

TEST(PdfInspection, ResourcesSharedByManyPagesAreLookedAtOnce) {
  // Walked page by page, this file listed 120 x 120 x 2 fonts.
  const auto document = PdfDocument::fromBytes(testsupport::makeSharedFontsPdf(120, 120), QStringLiteral("shared"));
  const PdfResourceUse use = inspectResources(document);
  std::map<QString, int> pageOfFont;
  // emplace keeps the first page seen for a name and ignores later ones. A font listed twice
  // therefore leaves the map smaller than use.fonts, which the next check catches.
  for (const FontUse& font : use.fonts) pageOfFont.emplace(font.name, font.page);
  EXPECT_EQ(use.fonts.size(), pageOfFont.size());
  // 120 Shared and 120 Inherited names make 240. It is an ASSERT because operator[] below would
  // quietly insert a missing name with page 0.
  ASSERT_EQ(pageOfFont.size(), 240u);
  for (int n = 1; n <= 120; ++n) {
    EXPECT_EQ(pageOfFont[QStringLiteral("Shared%1").arg(n)], 1);
    EXPECT_EQ(pageOfFont[QStringLiteral("Inherited%1").arg(n)], 2);
  }
}

TEST(PdfInspection, ATextDocumentIsAValidPdfOfAsManyPagesAsItsLinesNeed) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("report.pdf"));
  // Parentheses and the backslash have a meaning of their own in PDF strings, so they must be
  // escaped to come out unchanged. The last character is expected back as a question mark.
  QStringList lines{QStringLiteral("Font (F1) \\ \u00e6\u00f8\u00e5 \u4e2d")};
  for (int i = 1; i <= 70; ++i) lines << QStringLiteral("Line %1").arg(i);
  writeTextDocument(path, QStringLiteral("Preflight report"), lines);
  EXPECT_EQ(testsupport::qpdfCheckFailure(path), QString());
  EXPECT_EQ(PdfDocument::open(path).pageCount(), 2);
  const QString first = testsupport::pdfPageText(path, 1);
  EXPECT_TRUE(first.startsWith(QStringLiteral("Preflight report"))) << first.toStdString();
  EXPECT_TRUE(first.contains(QStringLiteral("Font (F1) \\ \u00e6\u00f8\u00e5 ?"))) << first.toStdString();
  EXPECT_TRUE(testsupport::pdfPageText(path, 2).endsWith(QStringLiteral("Line 70")));
}

TEST(PdfInspection, ATextDocumentThatCannotBeWrittenLeavesNothing) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("missing/report.pdf"));
  // The folder "missing" is never created, so the write has to fail with a PdfError.
  EXPECT_THROW(writeTextDocument(path, QStringLiteral("t"), {}), PdfError);
  EXPECT_FALSE(QFileInfo::exists(path));
}

}  // namespace
