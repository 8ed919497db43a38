// Create PDF in the real program: a TIFF, a PNG and a JPEG dropped into the
// flow arrive as PDFs (with their sidecars), a damaged image fails with its
// reason in the log (a few bytes declaring a huge picture too), a 16-bit
// CMYK TIFF goes through ImageMagick's program, and Render delivers a
// rendered page as a PDF within the picture budget; a one-bit scan of
// 16384 x 16384 pixels (a gigabyte as 32-bit pixels) and a grey one of
// 14500 x 14500 are converted in their own depth.
#include "actions/CheckCases.h"
#include "actions/ServiceHome.h"
#include "convert/KilledOutputs.h"
#include "convert/image/ImageBytes.h"
#include "support/ChildProcess.h"
#include "support/PdfChecks.h"
#include "support/PdfFixture.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <utility>

namespace {

using actiontest::CheckCase;
using actiontest::ServiceHome;
using testsupport::eventually;
using testsupport::filesIn;
using testsupport::readFile;
using testsupport::serviceArguments;
using testsupport::VandrelProcess;

const QByteArray anyName = "extension=\"*\" nopccheck=\"1\" pnall=\"1\"";

QByteArray fixture(const char* name) {
  return readFile(testsupport::sourceDir() + QStringLiteral("/tests/convert/fixtures/images/") + QLatin1String(name));
}

TEST(CreatePdfService, ATiffAPngAndAJpegArriveAsPdfs) {
  ServiceHome home;
  const CheckCase images{"Images", anyName, "",
                         "<action type=\"Convert\" converttype=\"0\" dpi=\"72\" downsampletype=\"1\" quality=\"85\" "
                         "writemetadata=\"1\" destinationfolderid=\"1\"/>",
                         {}};
  home.writeSettings({&images});
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop(QStringLiteral("scan.tif"), fixture("low50.tif"), "Images");
  home.drop(QStringLiteral("shot.png"), fixture("nores.png"), "Images");
  home.drop(QStringLiteral("photo.jpg"), fixture("photo300.jpg"), "Images");
  home.drop(QStringLiteral("cut.jpg"), fixture("photo300.jpg").left(9000), "Images");
  // 68 bytes that declare 16384 x 16384 pixels.
  home.drop(QStringLiteral("bomb.png"),
            readFile(testsupport::sourceDir() + QStringLiteral("/tests/fuzz/corpus/image_decode/huge-declared.png")),
            "Images");
  const QString out = home.path(QStringLiteral("out/"));
  const QStringList expected{"photo.PDF", "photo.XML", "scan.PDF", "scan.XML", "shot.PDF", "shot.XML"};
  ASSERT_TRUE(eventually([&] { return filesIn(out) == expected; }, 60'000))
      << filesIn(out).join(u'|').toStdString() << home.userLog().toStdString();
  for (const char* name : {"photo.PDF", "scan.PDF", "shot.PDF"}) {
    EXPECT_EQ(testsupport::qpdfCheckFailure(out + QLatin1String(name)), QString()) << name;
  }
  // 1000 x 800 at 300 dpi drawn at 72: 240 x 192 pixels on a page of as many points.
  EXPECT_TRUE(readFile(out + QStringLiteral("photo.PDF")).contains("/MediaBox [0.0000 0.0000 240.0000 192.0000]"));
  EXPECT_TRUE(home.userLogShows(QStringLiteral("cut.jpg because:Vandrel could not read image ")))
      << home.userLog().toStdString();
  EXPECT_TRUE(home.userLog().contains(QStringLiteral("cut.jpg: Premature end of JPEG file"))) << home.userLog().toStdString();
  ASSERT_TRUE(eventually([&] { return filesIn(home.path(QStringLiteral("fail"))).size() == 2; }, 60'000));
  EXPECT_TRUE(home.userLog().contains(QStringLiteral("bomb.png: the file holds"))) << home.userLog().toStdString();
  EXPECT_EQ(filesIn(home.path(QStringLiteral("fail"))), (QStringList{QStringLiteral("bomb.png"), QStringLiteral("cut.jpg")}));
  ServiceHome::stop(vandrel);
}

// The process's peak resident memory (VmHWM) in bytes.
std::int64_t peakResidentBytes(pid_t pid) {
  const QByteArray status = readFile(QStringLiteral("/proc/%1/status").arg(pid));
  for (const QByteArray& line : status.split('\n')) {
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
  }
  return -1;
}

// The mean lightness (0 black to 1 white) of the upper and lower half of
// the one picture in `pdf`, as ImageMagick reads the picture pdfimages takes out.
std::pair<double, double> halvesOfPicture(const QString& pdf, const QString& folder) {
  const testsupport::ProgramRun taken =
      testsupport::runProgram(QStringLiteral("pdfimages"), {"-png", pdf, folder + QStringLiteral("/picture")});
  if (taken.exitCode != 0) return {-1.0, -1.0};
  const testsupport::ProgramRun means =
      testsupport::runProgram(QStringLiteral("convert"), {folder + QStringLiteral("/picture-000.png"), "-crop", "1x2@",
                                                          "+repage", "-format", "%[fx:mean]\\n", "info:"});
  const QList<QByteArray> lines = means.output.trimmed().split('\n');
  if (means.exitCode != 0 || lines.size() != 2) return {-1.0, -1.0};
  return {lines[0].toDouble(), lines[1].toDouble()};
}

// Scans at 600 dpi within the pixel limit whose 32-bit pixels take more
// than the whole default picture budget (768 MiB), drawn at 72 dpi: black
// above, white below.
struct OwnDepthCase {
  const char* name;
  int depth;
  int side;
  int drawnSide;
  // The service's peak stays below the 32-bit size divided by this.
  int peakDivisor;
};

TEST(CreatePdfService, OneBitAndGreyScansBeyondTheBudgetAsThirtyTwoBitPixelsAreConvertedInTheirOwnDepth) {
  const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
  if (convert.isEmpty()) GTEST_SKIP() << "no convert";
  const OwnDepthCase cases[] = {
      // 43 KB; 1 GiB as 32-bit pixels, 32 MiB in its own depth.
      {"one-bit", 1, 16384, 1966, 4},
      // 220 KB; 803 MiB as 32-bit pixels, 200 MiB in its own depth.
      {"grey", 8, 14500, 1740, 2},
  };
  for (const OwnDepthCase& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceHome home;
    const CheckCase images{"Images", anyName, "",
                           "<action type=\"Convert\" converttype=\"0\" dpi=\"72\" downsampletype=\"1\" "
                           "quality=\"85\" destinationfolderid=\"1\"/>",
                           {}};
    home.writeSettings({&images});
    VandrelProcess vandrel(home.folder(), serviceArguments);
    const QString name = QLatin1String(c.name);
    home.drop(name + QStringLiteral(".png"), imagetest::stripedGreyPng(c.side, c.side, c.depth, 600, c.side / 2),
              "Images");
    const QString pdf = home.path(QStringLiteral("out/") + name + QStringLiteral(".PDF"));
    const QString fail = home.path(QStringLiteral("fail"));
    ASSERT_TRUE(eventually([&] { return QFile::exists(pdf) || !filesIn(fail).isEmpty(); }, 120'000));
    if (!QFile::exists(pdf)) {
      ADD_FAILURE() << home.userLog().toStdString();
      continue;
    }
    const std::int64_t thirtyTwoBitBytes = std::int64_t(c.side) * c.side * 4;
    const std::int64_t peak = peakResidentBytes(vandrel.pid());
    ServiceHome::stop(vandrel);
    EXPECT_EQ(testsupport::qpdfCheckFailure(pdf), QString());
    EXPECT_TRUE(filesIn(fail).isEmpty());
    const QByteArray size = QByteArray::number(c.drawnSide);
    EXPECT_TRUE(readFile(pdf).contains("/Width " + size + "\r/Height " + size + "\r"));
    const auto [upper, lower] = halvesOfPicture(pdf, home.path(QStringLiteral("staging")));
    EXPECT_LT(upper, 0.01);
    EXPECT_GT(lower, 0.99);
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, thirtyTwoBitBytes / c.peakDivisor) << peak;
  }
}

// The photo (1000 x 800) with its JFIF density set to `dpi`.
QByteArray photoAt(int dpi) {
  QByteArray jpeg = fixture("photo300.jpg");
  jpeg[14] = jpeg[16] = char(dpi >> 8);
  jpeg[15] = jpeg[17] = char(dpi & 0xFF);
  return jpeg;
}

// Create PDF at 72 dpi, quality 85, into "out".
const CheckCase imagesAt72{"Images", anyName, "",
                           "<action type=\"Convert\" converttype=\"0\" dpi=\"72\" downsampletype=\"1\" quality=\"85\" "
                           "destinationfolderid=\"1\"/>",
                           {}};

// At 72 dpi (a new action's default): a JPEG already at or below it goes into the PDF
// byte for byte; one at eight times it is decoded an eighth of its size,
// which is the size it is drawn at.
TEST(CreatePdfService, AJpegAtTheTargetResolutionGoesInUnchangedAndOneAboveIsReducedToIt) {
  ServiceHome home;
  home.writeSettings({&imagesAt72});
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop(QStringLiteral("same.jpg"), photoAt(72), "Images");
  home.drop(QStringLiteral("below.jpg"), photoAt(50), "Images");
  home.drop(QStringLiteral("above.jpg"), photoAt(576), "Images");
  const QString out = home.path(QStringLiteral("out/"));
  const QStringList expected{"above.PDF", "below.PDF", "same.PDF"};
  ASSERT_TRUE(eventually([&] { return filesIn(out) == expected; }, 60'000))
      << filesIn(out).join(u'|').toStdString() << home.userLog().toStdString();
  ServiceHome::stop(vandrel);
  for (const char* name : {"same.PDF", "below.PDF", "above.PDF"}) {
    EXPECT_EQ(testsupport::qpdfCheckFailure(out + QLatin1String(name)), QString()) << name;
  }
  const QByteArray same = readFile(out + QStringLiteral("same.PDF"));
  EXPECT_TRUE(same.contains("stream\r\n" + photoAt(72) + "\rendstream"));
  EXPECT_TRUE(same.contains("/Width 1000\r/Height 800\r"));
  EXPECT_TRUE(same.contains("/MediaBox [0.0000 0.0000 1000.0000 800.0000]"));
  const QByteArray below = readFile(out + QStringLiteral("below.PDF"));
  EXPECT_TRUE(below.contains("stream\r\n" + photoAt(50) + "\rendstream"));
  EXPECT_TRUE(below.contains("/MediaBox [0.0000 0.0000 1440.0000 1152.0000]"));
  const QByteArray above = readFile(out + QStringLiteral("above.PDF"));
  EXPECT_FALSE(above.contains(photoAt(576).mid(300, 200)));
  EXPECT_TRUE(above.contains("/Width 125\r/Height 100\r"));
  EXPECT_TRUE(above.contains("/Filter /DCTDecode"));
  EXPECT_TRUE(above.contains("/MediaBox [0.0000 0.0000 125.0000 100.0000]"));
}

// The names in `lines` in the order they first appear after `marker`, one
// line each: "photo03.jpg" from a line that holds `marker` and that name.
QStringList namesInOrder(const QString& lines, const QString& marker) {
  static const QRegularExpression name(QStringLiteral("batch\\d\\d\\.(jpg|PDF)"));
  QStringList names;
  for (const QString& line : lines.split(u'\n')) {
    if (!line.contains(marker)) continue;
    const QRegularExpressionMatch match = name.match(line);
    if (match.hasMatch()) names << match.captured().replace(QStringLiteral(".PDF"), QStringLiteral(".jpg"));
  }
  return names;
}

// A batch of JPEGs queued together (the worker converts one while it reads
// the next ahead): every PDF arrives with its own picture (each JPEG has a
// resolution of its own, so a picture given to the wrong file would show
// in its size), every file once in finished.log, in the order the worker
// took them, and nothing is left in work.
TEST(CreatePdfService, ABatchOfJpegsArrivesWholeEachWithItsOwnPictureInTheOrderTaken) {
  ServiceHome home;
  home.writeSettings({&imagesAt72});
  constexpr int count = 12;
  QStringList expected;
  for (int i = 0; i < count; ++i) {
    const QString name = QStringLiteral("batch%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
    testsupport::writeFile(home.path(QStringLiteral("staging/") + name), photoAt(100 + 20 * i));
    expected << QStringLiteral("batch%1.PDF").arg(i, 2, 10, QLatin1Char('0'));
  }
  VandrelProcess vandrel(home.folder(), serviceArguments);
  for (int i = 0; i < count; ++i) {
    home.moveIn(home.path(QStringLiteral("staging/batch%1.jpg").arg(i, 2, 10, QLatin1Char('0'))), "Images");
  }
  const QString out = home.path(QStringLiteral("out/"));
  const QString finished = home.path(QStringLiteral("finished.log"));
  ASSERT_TRUE(eventually(
      [&] { return filesIn(out) == expected && namesInOrder(QString::fromUtf8(readFile(finished)), QString()).size() == count; },
      120'000))
      << filesIn(out).join(u'|').toStdString() << home.userLog().toStdString();
  ServiceHome::stop(vandrel);
  for (int i = 0; i < count; ++i) {
    const QString pdf = out + expected[i];
    EXPECT_EQ(testsupport::qpdfCheckFailure(pdf), QString()) << pdf.toStdString();
    const int width = 1000 * 72 / (100 + 20 * i);
    const int height = 800 * 72 / (100 + 20 * i);
    EXPECT_TRUE(readFile(pdf).contains("/Width " + QByteArray::number(width) + "\r/Height " + QByteArray::number(height) + "\r"))
        << pdf.toStdString();
  }
  const QStringList logged = namesInOrder(QString::fromUtf8(readFile(finished)), QString());
  const QStringList taken = namesInOrder(home.trace(), QStringLiteral("processAction Convert"));
  EXPECT_EQ(logged.size(), count);
  EXPECT_EQ(QSet<QString>(logged.begin(), logged.end()).size(), count);
  EXPECT_EQ(logged, taken) << home.trace().toStdString();
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("fail"))).isEmpty());
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("TEMP"))).isEmpty()) << filesIn(home.path(QStringLiteral("TEMP"))).join(u'|').toStdString();
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("in-Images"))).isEmpty());
}

// The resolution of the one picture of `pdf` as pdfimages -list gives it
// (x-ppi); empty when it cannot be read.
QByteArray pictureResolution(const QString& pdf) {
  const testsupport::ProgramRun list = testsupport::runProgram(QStringLiteral("pdfimages"), {"-list", pdf});
  const QList<QByteArray> lines = list.output.trimmed().split('\n');
  if (list.exitCode != 0 || lines.size() != 3) return {};
  return lines[2].simplified().split(' ').value(12);
}

// The action's resolution is the most an image keeps, never one it is raised
// to: with 300 dpi set, an image without a resolution counts as 96 dpi, a TIFF
// of 72 (with no unit) stays at 72 and a JPEG of 600 is brought down to 300.
TEST(CreatePdfService, TheActionsResolutionBringsImagesDownToItAndNeverRaisesThem) {
  const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
  if (convert.isEmpty()) GTEST_SKIP() << "no convert";
  ServiceHome home;
  const CheckCase images{"Images", anyName, "",
                         "<action type=\"Convert\" converttype=\"0\" dpi=\"300\" downsampletype=\"1\" quality=\"85\" "
                         "destinationfolderid=\"1\"/>",
                         {}};
  home.writeSettings({&images});
  ASSERT_EQ(testsupport::runProgram(convert, {"-size", "120x80", "gradient:red-blue", "-strip",
                                              home.path(QStringLiteral("staging/nores.jpg"))})
                .exitCode,
            0);
  // A density without units, as an operator types it: the TIFF's resolution unit is "none".
  ASSERT_EQ(testsupport::runProgram(convert, {"-size", "120x80", "gradient:green-white", "-density", "72",
                                              home.path(QStringLiteral("staging/scan72.tif"))})
                .exitCode,
            0);
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.moveIn(home.path(QStringLiteral("staging/nores.jpg")), "Images");
  home.moveIn(home.path(QStringLiteral("staging/scan72.tif")), "Images");
  home.drop(QStringLiteral("photo600.jpg"), photoAt(600), "Images");
  const QString out = home.path(QStringLiteral("out/"));
  const QStringList expected{"nores.PDF", "photo600.PDF", "scan72.PDF"};
  ASSERT_TRUE(eventually([&] { return filesIn(out) == expected; }, 60'000))
      << filesIn(out).join(u'|').toStdString() << home.userLog().toStdString();
  ServiceHome::stop(vandrel);
  EXPECT_EQ(pictureResolution(out + QStringLiteral("nores.PDF")), "96");
  EXPECT_EQ(pictureResolution(out + QStringLiteral("scan72.PDF")), "72");
  EXPECT_EQ(pictureResolution(out + QStringLiteral("photo600.PDF")), "300");
}

TEST(CreatePdfService, RenderDeliversItsPageAsAPdf) {
  ServiceHome home;
  const CheckCase render{"Render", actiontest::noProjectCode, "",
                         "<action type=\"Convert\" converttype=\"3\" rendertype=\"1\" renderto=\"0\" dpi=\"50\" "
                         "quality=\"80\" destinationfolderid=\"1\"/>",
                         {}};
  home.writeSettings({&render});
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop(QStringLiteral("ad.pdf"), testsupport::makePdf(1), "Render");
  const QString pdf = home.path(QStringLiteral("out/ad.PDF"));
  ASSERT_TRUE(eventually([&] { return QFile::exists(pdf); }, 60'000)) << home.userLog().toStdString();
  EXPECT_EQ(testsupport::qpdfCheckFailure(pdf), QString());
  // An A4 page at 50 dpi: 413 x 585 pixels, laid out at the rendering's resolution.
  const QByteArray bytes = readFile(pdf);
  EXPECT_TRUE(bytes.contains("/Width 413\r/Height 585\r")) << bytes.left(900).toStdString();
  ServiceHome::stop(vandrel);
}

// The rendered page is held in the picture budget too: an A4 page at 600
// dpi (4960 x 7016 pixels, a BMP of 100 MiB) does not fit the smallest
// budget, one at 50 dpi does.
TEST(CreatePdfService, ARenderedPageBeyondThePictureBudgetFailsWithTheReason) {
  ServiceHome home;
  const auto renderAt = [](const char* folder, int dpi) {
    return CheckCase{folder, actiontest::noProjectCode, "",
                     QByteArray("<action type=\"Convert\" converttype=\"3\" rendertype=\"1\" renderto=\"0\" dpi=\"") +
                         QByteArray::number(dpi) + "\" quality=\"80\" destinationfolderid=\"1\"/>",
                     {}};
  };
  const CheckCase fine = renderAt("Fine", 600);
  const CheckCase coarse = renderAt("Coarse", 50);
  home.writeSettings({&fine, &coarse});
  testsupport::writeFile(home.path(QStringLiteral("Vandrel.ini")), "[Limits]\nmaximagememorymb=64\n");
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop(QStringLiteral("fine.pdf"), testsupport::makePdf(1), "Fine");
  home.drop(QStringLiteral("coarse.pdf"), testsupport::makePdf(1), "Coarse");
  const QString fail = home.path(QStringLiteral("fail"));
  const QString out = home.path(QStringLiteral("out/"));
  ASSERT_TRUE(eventually([&] { return filesIn(fail).size() + filesIn(out).size() == 2; }, 120'000))
      << home.userLog().toStdString();
  ServiceHome::stop(vandrel);
  EXPECT_EQ(filesIn(fail), QStringList{QStringLiteral("fine.pdf")});
  EXPECT_EQ(filesIn(out), QStringList{QStringLiteral("coarse.PDF")});
  const QString log = home.userLog();
  EXPECT_TRUE(log.contains(QStringLiteral("fine.bmp: the file of ")) &&
              log.contains(QStringLiteral("more than the 64 MiB that pictures may take")))
      << log.toStdString();
}

// Create PDF of pictures at their own size.
const CheckCase unscaledImages{"Images", anyName, "",
                               "<action type=\"Convert\" converttype=\"0\" dpi=\"72\" downsampletype=\"0\" "
                               "quality=\"85\" destinationfolderid=\"1\"/>",
                               {}};

TEST(CreatePdfService, SixteenBitCmykTiffsArriveAsPdfsThroughConvert) {
  const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
  if (convert.isEmpty()) GTEST_SKIP() << "no convert";
  ServiceHome home;
  home.writeSettings({&unscaledImages});
  for (const char* compression : {"None", "LZW", "Zip"}) {
    const QString made = home.path(QStringLiteral("staging/cmyk-%1.tif").arg(QLatin1String(compression)));
    ASSERT_EQ(testsupport::runProgram(convert, {"-size", "300x200", "gradient:cyan-yellow", "-colorspace", "CMYK",
                                                "-depth", "16", "-compress", compression, made})
                  .exitCode,
              0);
  }
  VandrelProcess vandrel(home.folder(), serviceArguments);
  for (const char* compression : {"None", "LZW", "Zip"}) {
    home.moveIn(home.path(QStringLiteral("staging/cmyk-%1.tif").arg(QLatin1String(compression))), "Images");
  }
  const QString out = home.path(QStringLiteral("out/"));
  const QStringList expected{"cmyk-LZW.PDF", "cmyk-None.PDF", "cmyk-Zip.PDF"};
  ASSERT_TRUE(eventually([&] { return filesIn(out) == expected; }, 60'000))
      << filesIn(out).join(u'|').toStdString() << home.userLog().toStdString();
  for (const QString& name : expected) {
    EXPECT_EQ(testsupport::qpdfCheckFailure(out + name), QString()) << name.toStdString();
    // One picture of the TIFF's size on the page.
    const testsupport::ProgramRun list = testsupport::runProgram(QStringLiteral("pdfimages"), {"-list", out + name});
    ASSERT_EQ(list.exitCode, 0) << list.errors.toStdString();
    const QList<QByteArray> lines = list.output.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3) << list.output.toStdString();
    const QList<QByteArray> columns = lines[2].simplified().split(' ');
    EXPECT_EQ(columns[2], "image") << lines[2].toStdString();
    EXPECT_EQ(columns[3], "300") << lines[2].toStdString();
    EXPECT_EQ(columns[4], "200") << lines[2].toStdString();
  }
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("fail"))).isEmpty());
  ServiceHome::stop(vandrel);
}

// The middle pixel of page 1 drawn by pdftoppm: red, green, blue.
std::array<int, 3> middlePixel(const QString& pdf) {
  const testsupport::ProgramRun run =
      testsupport::runProgram(QStringLiteral("pdftoppm"), {"-r", "36", "-singlefile", pdf});
  const QByteArray& ppm = run.output;
  // "P6\n<width> <height>\n255\n" and the pixels.
  const QList<QByteArray> head = ppm.left(64).split('\n');
  if (run.exitCode != 0 || head.size() < 4 || head[0] != "P6") return {-1, -1, -1};
  const QList<QByteArray> size = head[1].split(' ');
  const int width = size.value(0).toInt();
  const int height = size.value(1).toInt();
  const qsizetype start = head[0].size() + head[1].size() + head[2].size() + 3;
  const qsizetype at = start + (qsizetype(height / 2) * width + width / 2) * 3;
  if (at + 3 > ppm.size()) return {-1, -1, -1};
  return {std::uint8_t(ppm[at]), std::uint8_t(ppm[at + 1]), std::uint8_t(ppm[at + 2])};
}

// A 40 %-opaque magenta lies over white: CMYK with an unassociated alpha
// (ExtraSamples=2, as image editors write CMYK with transparency) as RGBA.
TEST(CreatePdfService, TheAlphaOfACmykTiffIsKeptAsThatOfAnRgbaTiff) {
  const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
  if (convert.isEmpty()) GTEST_SKIP() << "no convert";
  ServiceHome home;
  home.writeSettings({&unscaledImages});
  const std::vector<std::pair<QString, QStringList>> made{
      {QStringLiteral("cmyk"), {"xc:magenta", "-colorspace", "CMYK"}},
      {QStringLiteral("rgba"), {"xc:magenta"}}};
  for (const auto& [name, colour] : made) {
    QStringList arguments{"-size", "60x40"};
    arguments << colour << QStringList{"-alpha", "set", "-channel", "A", "-evaluate", "set", "40%", "+channel",
                                       "-depth", "8", "-compress", "LZW", home.path("staging/" + name + ".tif")};
    ASSERT_EQ(testsupport::runProgram(convert, arguments).exitCode, 0) << name.toStdString();
  }
  VandrelProcess vandrel(home.folder(), serviceArguments);
  for (const auto& [name, colour] : made) home.moveIn(home.path("staging/" + name + ".tif"), "Images");
  const QString out = home.path(QStringLiteral("out/"));
  const QStringList expected{"cmyk.PDF", "rgba.PDF"};
  ASSERT_TRUE(eventually([&] { return filesIn(out) == expected; }, 60'000))
      << filesIn(out).join(u'|').toStdString() << home.userLog().toStdString();
  for (const QString& name : expected) {
    EXPECT_EQ(testsupport::qpdfCheckFailure(out + name), QString()) << name.toStdString();
    const std::array<int, 3> pixel = middlePixel(out + name);
    // Magenta (255, 0, 255) at 40 % over white: green 0.6 * 255.
    EXPECT_GE(pixel[0], 245) << name.toStdString();
    EXPECT_NEAR(pixel[1], 153, 12) << name.toStdString();
    EXPECT_GE(pixel[2], 245) << name.toStdString();
  }
  ServiceHome::stop(vandrel);
}

}  // namespace

// The service is killed (SIGKILL) while it writes PDFs and their sidecars
// into a hot folder whose flow moves them on, then runs to the end: every
// output arrives exactly once (a second copy would take a versioned name)
// and nothing stays hidden. Each kill waits for a staged output; large
// pictures give each conversion time to be caught.
TEST(CreatePdfService, PdfsAndSidecarsArriveExactlyOnceAcrossHardKills) {
  ServiceHome home;
  const CheckCase images{"Images", anyName, "",
                         "<action type=\"Convert\" converttype=\"0\" dpi=\"600\" downsampletype=\"0\" quality=\"85\" "
                         "writemetadata=\"1\" destinationfolderid=\"5\" overwrite=\"5\"/>",
                         {}};
  const CheckCase pdfs{"Pdfs", anyName, "",
                       "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\" overwrite=\"5\"/>", {}};
  home.writeSettings({&images, &pdfs});
  auto vandrel = std::make_unique<VandrelProcess>(home.folder(), serviceArguments);
  constexpr int files = 4;
  const QByteArray scan = imagetest::stripedGreyPng(6000, 6000, 8, 600, 3000);
  QStringList expected;
  for (int n = 0; n < files; ++n) {
    home.drop(QStringLiteral("scan%1.png").arg(n), scan, "Images");
    expected << QStringLiteral("scan%1.PDF").arg(n) << QStringLiteral("scan%1.XML").arg(n);
  }
  expected.sort();
  const QString out = home.path(QStringLiteral("out"));
  const auto settled = [&] {
    return filesIn(out).size() >= expected.size() && filesIn(home.path(QStringLiteral("TEMP"))).isEmpty() &&
           filesIn(home.path(QStringLiteral("in-Pdfs"))).isEmpty() &&
           filesIn(home.path(QStringLiteral("in-Images"))).isEmpty();
  };
  const int killed = converttest::killWhileStaged(home, vandrel, "Pdfs", settled);
  EXPECT_GT(killed, 0);
  ASSERT_TRUE(eventually(settled, 180'000)) << killed << " kills " << filesIn(out).join(u'|').toStdString()
                                            << home.userLog().toStdString();
  EXPECT_EQ(filesIn(out).join(u'|').toStdString(), expected.join(u'|').toStdString());
  for (int n = 0; n < files; ++n) {
    EXPECT_EQ(testsupport::qpdfCheckFailure(out + QStringLiteral("/scan%1.PDF").arg(n)), QString()) << n;
  }
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("fail"))).isEmpty());
  // Judged once the service has ended: a running one may be rewriting its journal.
  ServiceHome::stop(*vandrel);
  const QStringList hidden = testsupport::hiddenTemporaryFilesBelow(home.folder());
  EXPECT_TRUE(hidden.isEmpty()) << hidden.join(u' ').toStdString();
}
