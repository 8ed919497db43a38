// The Insert watermark in PDF convert type in the real program: a PDF page
// (its extension in capitals) and an image (with its resolution) stamped on every page of the
// file, delivered under the file's own name; unreadable inputs and
// watermarks fail with the system's texts.
#include "actions/CheckCases.h"
#include "actions/ServiceHome.h"
#include "support/PdfChecks.h"
#include "support/PdfFixture.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include "platform/ghostscript/BmpFile.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using actiontest::CheckCase;
using actiontest::ServiceHome;
using testsupport::eventually;
using testsupport::filesIn;
using testsupport::PdfPage;

// Runs the program as a service over a temporary home and judges the stamped PDFs by rendering
// them. Each test writes its settings and watermark files before the process starts, drops PDFs
// for a named flow, and waits for files in the out or fail folder or for a line in the user log.
// The stamps are pure red on blank pages, so the area of red pixels gives the stamp's place and
// size.
bool isRed(unsigned rgb) { return (rgb >> 16) > 200 && ((rgb >> 8) & 0xFF) < 80 && (rgb & 0xFF) < 80; }

// With the 200 x 100 pages below, position 3 puts the mark flush with the far right and far
// vertical edges, and position 0 puts it at the origin. Stretch stays 0, so a mark keeps its own
// size, which the expected areas rely on.
QByteArray watermarkAction(const char* file, int position, bool onTop) {
  return QByteArray("<action type=\"Convert\" converttype=\"12\" destinationfolderid=\"1\" filepath=\"HOME/") + file +
         "\" insertposition=\"" + QByteArray::number(position) + "\" insertontop=\"" + (onTop ? "1" : "0") +
         "\" stretch=\"0\"/>";
}

// A red image of 100 x 50 pixels at 144 dpi: 50 x 25 points.
void writeRedImage(const QString& path) {
  QByteArray pixels;
  // The explicit length is needed: the literal begins with a zero byte, so read as a C string it
  // would append nothing.
  for (int i = 0; i < 100 * 50; ++i) pixels.append("\x00\x00\xFF", 3);  // blue, green, red
  ASSERT_TRUE(platform::ghostscript::writeBmp({100, 50, pixels}, 144, path));
}

TEST(WatermarkService, PdfAndImageWatermarksAreStampedOnEveryPage) {
  ServiceHome home;
  const CheckCase pdfMark{"PdfMark", actiontest::noProjectCode, "", watermarkAction("stamp.PDF", 3, true), {}};
  const CheckCase imageMark{"ImageMark", actiontest::noProjectCode, "", watermarkAction("stamp.bmp", 0, false), {}};
  home.writeSettings({&pdfMark, &imageMark});
  // The rectangle fills the whole 50 x 20 page, so the red area found later is exactly the size of
  // the watermark page.
  testsupport::writeFile(home.path(QStringLiteral("stamp.PDF")),
                         testsupport::makePdf({PdfPage{50, 20, 0, "1 0 0 rg 0 0 50 20 re f", {}}}));
  writeRedImage(home.path(QStringLiteral("stamp.bmp")));
  testsupport::VandrelProcess vandrel(home.folder(), testsupport::serviceArguments);
  const QList<PdfPage> pages{PdfPage{200, 100, 0, {}, {}}, PdfPage{200, 100, 0, {}, {}}};
  home.drop(QStringLiteral("ad.pdf"), testsupport::makePdf(pages), "PdfMark");
  home.drop(QStringLiteral("flyer.pdf"), testsupport::makePdf(pages), "ImageMark");
  // Cut to its first 200 bytes, the file loses its end, so this drop must fail while the other two
  // go through.
  home.drop(QStringLiteral("broken.pdf"), testsupport::makePdf(2).left(200), "PdfMark");
  const QString out = home.path(QStringLiteral("out/"));
  ASSERT_TRUE(eventually([&] { return filesIn(out).size() == 2; }, 60'000))
      << filesIn(out).join(u'|').toStdString() << home.userLog().toStdString();
  ASSERT_TRUE(eventually([&] { return filesIn(home.path(QStringLiteral("fail"))).contains(QStringLiteral("broken.pdf")); }));
  // Named by its own name, not by its copy in work.
  EXPECT_TRUE(home.userLogShows(QStringLiteral("Could not open PDF broken.pdf: the file is damaged")))
      << home.userLog().toStdString();
  ServiceHome::stop(vandrel);
  // A 50 x 20 mark on a 200 x 100 page starts at 200 - 50 = 150 and 100 - 20 = 80.
  for (const auto& [name, x, y, width, height] :
       {std::tuple{"ad.pdf", 150, 80, 50, 20}, std::tuple{"flyer.pdf", 0, 0, 50, 25}}) {
    SCOPED_TRACE(name);
    const QString path = out + QLatin1String(name);
    EXPECT_EQ(testsupport::qpdfCheckFailure(path), QString());
    for (const int page : {1, 2}) {
      // At 72 dpi one pixel is one point, so the areas compare directly with page measures; the
      // tolerance of 1 absorbs rounding at the edges.
      const auto area = testsupport::renderPage(path, page, 72).areaOf(isRed);
      EXPECT_NEAR(area.x, x, 1);
      EXPECT_NEAR(area.y, y, 1);
      EXPECT_NEAR(area.width, width, 1);
      EXPECT_NEAR(area.height, height, 1);
    }
  }
}

TEST(WatermarkService, AWatermarkThatIsNoImageIsReported) {
  ServiceHome home;
  const CheckCase textMark{"TextMark", actiontest::noProjectCode, "", watermarkAction("stamp.txt", 4, false), {}};
  home.writeSettings({&textMark});
  testsupport::writeFile(home.path(QStringLiteral("stamp.txt")), "not an image");
  testsupport::VandrelProcess vandrel(home.folder(), testsupport::serviceArguments);
  // The dropped PDF is whole, so the failure can come only from the watermark.
  home.drop(QStringLiteral("ad.pdf"), testsupport::makePdf(1), "TextMark");
  EXPECT_TRUE(home.userLogShows(QStringLiteral("Could not load ") + home.path(QStringLiteral("stamp.txt")) +
                                QStringLiteral(" in gdiplus err 13")))
      << home.userLog().toStdString();
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("out"))).isEmpty());
  ServiceHome::stop(vandrel);
}

}  // namespace
