// Watermarks from a PDF page or an image at the five positions, in front of
// or behind the content, stretched, on pages of several sizes and rotations,
// checked on pdftoppm renders at 72 dpi (one pixel per point).
#include "pdf/PdfWriter.h"
#include "pdf/Watermark.h"

#include "support/PdfChecks.h"
#include "support/PdfFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace pdf;
using testsupport::PdfPage;
using testsupport::RenderedPage;

namespace {

bool isRed(unsigned rgb) { return (rgb >> 16) > 200 && ((rgb >> 8) & 0xFF) < 80 && (rgb & 0xFF) < 80; }
bool isBlack(unsigned rgb) { return rgb < 0x303030 && (rgb >> 16) < 0x30 && ((rgb >> 8) & 0xFF) < 0x30; }

// A 200 x 100 page with a black square in its middle (80-120 x 30-70).
PdfPage blackSquarePage(double width = 200, double height = 100, int rotate = 0) {
  return PdfPage{width, height, rotate, "0 g 80 30 40 40 re f", {}};
}
// A 50 x 20 watermark page, all red.
PdfPage redMark() { return PdfPage{50, 20, 0, "1 0 0 rg 0 0 50 20 re f", {}}; }

// The red area matches `x y width height` within a pixel of anti-aliasing.
void expectRedArea(const RenderedPage& page, int x, int y, int width, int height) {
  const auto area = page.areaOf(isRed);
  EXPECT_NEAR(area.x, x, 1);
  EXPECT_NEAR(area.y, y, 1);
  EXPECT_NEAR(area.width, width, 1);
  EXPECT_NEAR(area.height, height, 1);
}

class WatermarkTest : public ::testing::Test {
 protected:
  QString write(const QString& name, const QByteArray& bytes) {
    const auto path = dir.filePath(name);
    testsupport::writeFile(path, bytes);
    return path;
  }
  // Stamps `mark` (page 1 of a PDF) on every page of `pages`; the output's path.
  QString stamp(const QList<PdfPage>& pages, const WatermarkLayout& layout, const QList<PdfPage>& mark = {redMark()}) {
    auto document = PdfDocument::open(write("in.pdf", testsupport::makePdf(pages)));
    const auto markPdf = PdfDocument::open(write("mark.pdf", testsupport::makePdf(mark)));
    auto watermark = WatermarkStamp::fromPdf(document, markPdf);
    for (int page = 1; page <= document.pageCount(); ++page) watermark.place(page, layout);
    const auto out = dir.filePath("out.pdf");
    writeDocument(document, out);
    EXPECT_EQ(testsupport::qpdfCheckFailure(out), QString());
    return out;
  }
  QTemporaryDir dir;
};

TEST(WatermarkArea, FivePositionsStretchAndOthersAsUpperLeft) {
  const struct {
    WatermarkLayout layout;
    WatermarkArea expected;
  } cases[] = {
      {{0, false, false}, {0, 0, 50, 20}},     {{1, false, false}, {150, 0, 50, 20}},
      {{2, false, false}, {0, 80, 50, 20}},    {{3, false, false}, {150, 80, 50, 20}},
      {{4, false, false}, {75, 40, 50, 20}},   {{7, false, false}, {0, 0, 50, 20}},
      {{-1, false, false}, {0, 0, 50, 20}},    {{3, false, true}, {0, 0, 200, 100}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(watermarkArea(200, 100, 50, 20, c.layout), c.expected) << c.layout.position << " " << c.layout.stretch;
  }
}

TEST_F(WatermarkTest, APdfPageGoesToEachPositionOnEveryPage) {
  const struct {
    int position;
    int x, y;
  } cases[] = {{0, 0, 0}, {1, 150, 0}, {2, 0, 80}, {3, 150, 80}, {4, 75, 40}, {9, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    const auto out = stamp({blackSquarePage(), blackSquarePage(), blackSquarePage()}, {c.position, true, false});
    for (const int page : {1, 3}) expectRedArea(testsupport::renderPage(out, page, 72), c.x, c.y, 50, 20);
  }
}

TEST_F(WatermarkTest, InFrontCoversTheContentBehindItDoesNot) {
  const auto front = testsupport::renderPage(stamp({blackSquarePage()}, {4, true, false}), 1, 72);
  EXPECT_TRUE(isRed(front.pixel(100, 50)));
  const auto behind = testsupport::renderPage(stamp({blackSquarePage()}, {4, false, false}), 1, 72);
  EXPECT_TRUE(isBlack(behind.pixel(100, 50)));
  // Around the square the watermark still shows.
  EXPECT_TRUE(isRed(behind.pixel(77, 50)));
}

TEST_F(WatermarkTest, StretchCoversTheWholePageWhateverThePosition) {
  const auto page = testsupport::renderPage(stamp({blackSquarePage()}, {3, true, true}), 1, 72);
  expectRedArea(page, 0, 0, 200, 100);
}

TEST_F(WatermarkTest, EachPageIsMeasuredAsItIsShown) {
  // A larger second page and a third turned by 90 degrees (shown 100 x 200).
  const auto out = stamp({blackSquarePage(), blackSquarePage(300, 300), blackSquarePage(200, 100, 90)}, {3, true, false});
  expectRedArea(testsupport::renderPage(out, 2, 72), 250, 280, 50, 20);
  const auto turned = testsupport::renderPage(out, 3, 72);
  ASSERT_EQ(turned.width, 100);
  expectRedArea(turned, 50, 180, 50, 20);
}

TEST_F(WatermarkTest, AnImageKeepsItsResolutionAndItsTransparency) {
  // 300 x 150 pixels at 300 dpi: 72 x 36 points; the left half is clear.
  WatermarkImage image;
  image.width = 300;
  image.height = 150;
  image.xDpi = image.yDpi = 300;
  image.rgb = QByteArray();
  for (int i = 0; i < 300 * 150; ++i) image.rgb.append("\xFF\x00\x00", 3);
  for (int y = 0; y < 150; ++y) image.alpha += QByteArray(150, '\0') + QByteArray(150, '\xFF');
  auto document = PdfDocument::open(write("in.pdf", testsupport::makePdf({blackSquarePage()})));
  auto watermark = WatermarkStamp::fromImage(document, image);
  EXPECT_DOUBLE_EQ(watermark.width(), 72);
  EXPECT_DOUBLE_EQ(watermark.height(), 36);
  watermark.place(1, {0, true, false});
  const auto out = dir.filePath("image.pdf");
  writeDocument(document, out);
  EXPECT_EQ(testsupport::qpdfCheckFailure(out), QString());
  expectRedArea(testsupport::renderPage(out, 1, 72), 36, 0, 36, 36);
}

TEST_F(WatermarkTest, AnImageWhoseSamplesDoNotFitItsSizeIsRefused) {
  auto document = PdfDocument::open(write("in.pdf", testsupport::makePdf({blackSquarePage()})));
  WatermarkImage image;
  image.width = 10;
  image.height = 10;
  image.rgb = QByteArray(299, '\0');
  EXPECT_THROW(WatermarkStamp::fromImage(document, image), PdfError);
}

}  // namespace
