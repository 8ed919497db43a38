// Create PDF from images below the worker: the golden document of a 1000 x
// 500 image at 96 dpi, the sidecar, the scaling to the action's resolution,
// transparency over white or a tiled background, the IFF reader and
// ImageMagick's convert program as other ways of reading, and damaged or
// oversized files that fail with a clear reason.
#include "app/CWException.h"
#include "convert/ConvertEngines.h"
#include "convert/ConvertJob.h"
#include "convert/ConvertJobParts.h"
#include "convert/ConvertTypes.h"
#include "convert/image/ImageBytes.h"
#include "convert/image/ImageDecoders.h"
#include "convert/image/JpegEncoder.h"
#include "convert/types/ImageRead.h"
#include "model/files/File.h"
#include "model/flow/FolderNode.h"
#include "platform/Event.h"
#include "support/ChildProcess.h"
#include "support/PdfChecks.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

using testsupport::readFile;

// Runs images through createPdf and readImage as the worker would, and checks the written files or
// the bitmap in memory. A test sets up action_, destination_ and limits_, lets arrive() put the
// image bytes into a temporary copy, and then takes a job built from these shared parts. Tests of
// the document call createPdf and read the result below out/, while tests of pixels, sizes and
// refusals stop at readImage. Settings stay in force until a test changes them, so several tests
// switch one between two reads. The helpers between the tests patch fixtures byte by byte and rely
// on how those are laid out.
QString fixture(const char* name) {
  return testsupport::sourceDir() + QStringLiteral("/tests/convert/fixtures/images/") + QLatin1String(name);
}

// Dates and the identifier made equal, offsets unchanged.
QByteArray withoutDatesAndId(QByteArray pdf) {
  // A date is "D:" with 14 digits and an identifier half is 32 hex digits in angle brackets. The
  // replacement is 16 characters long, so dates keep their length while each identifier half
  // shrinks from 34 characters to 16, in both documents alike.
  static const QRegularExpression varying(QStringLiteral("D:[0-9]{14}|<[0-9A-F]{32}>"));
  // Latin-1 maps each byte to one character and back, so the binary JPEG data inside the PDF
  // survives the trip through QString. UTF-8 would not bring such bytes back unchanged.
  QString text = QString::fromLatin1(pdf);
  text.replace(varying, QStringLiteral("D:00000000000000"));
  return text.toLatin1();
}

// Fixture that plays the worker. The order matters: settings and arrive() come before the read,
// since a job works on what file_ and action_ hold.
class CreatePdfTest : public ConvertJobParts {
 protected:
  CreatePdfTest() { action_.setConversion(ConvertType::createPdf); }
  // The file as the worker hands it over: its temporary copy holds `bytes`.
  void arrive(const QString& name, const QByteArray& bytes) {
    file_.name = name;
    file_.folder = QStringLiteral("/hot/");
    file_.size = quint64(bytes.size());
    // The counter gives each arrival its own copy, copy-1, copy-2 and so on, so a second read in
    // one test does not overwrite the first. The name shown to the user stays apart in file_.name,
    // and the copy has no extension.
    file_.tempName = folder_.filePath(QStringLiteral("copy-") + QString::number(++copies_));
    testsupport::writeFile(file_.tempName, bytes);
  }
  ConvertJob job() {
    ConvertJob made = ConvertJobParts::job();
    // findExecutable gives an empty string where convert is not installed. Tests that need the
    // program ask for it themselves and skip.
    made.imageMagickProgram = QStandardPaths::findExecutable(QStringLiteral("convert"));
    return made;
  }
  ReadImage read(const char* name, const QByteArray& bytes) {
    arrive(QLatin1String(name), bytes);
    ConvertJob running = job();
    return readImage(running);
  }
  QString out(const char* name) const { return folder_.filePath(QStringLiteral("out/") + QLatin1String(name)); }
  // Arrives and reads in one go. A test that must change the temporary copy in between calls
  // arrive() and failureOfArrived() itself, because a new arrival would write a fresh copy.
  QString failureOf(const char* name, const QByteArray& bytes) {
    arrive(QLatin1String(name), bytes);
    return failureOfArrived();
  }
  // The message of the file already arrived; empty when it was read.
  QString failureOfArrived() {
    try {
      ConvertJob running = job();
      readImage(running);
    } catch (const CWException& e) {
      // The failure must also be final for this file, so failNow() is checked here for each test
      // that asks for a message. Exceptions of other types are not caught and fail the test.
      EXPECT_TRUE(e.failNow()) << file_.name.toStdString();
      return e.message();
    }
    return {};
  }

  int copies_ = 0;
};

// Reads one pixel of a bitmap stored as rows of three bytes a pixel without padding. In a picture
// 40 wide, pixel (2, 2) starts at byte (2 * 40 + 2) * 3 = 246. The position must lie inside the
// picture, as nothing checks it.
std::array<int, 3> rgbAt(const image::RgbBitmap& bitmap, int x, int y) {
  const std::uint8_t* p = &bitmap.pixels[(std::size_t(y) * bitmap.width + x) * 3];
  return {p[0], p[1], p[2]};
}

TEST_F(CreatePdfTest, AWideImageBecomesTheGoldenDocument) {
  // Type 0 keeps the picture at its own size, so the golden document does not depend on the
  // scaling.
  action_.downsampleType = 0;
  arrive(QStringLiteral("wide.jpg"), readFile(fixture("wide.jpg")));
  ConvertJob running = job();
  createPdf(running);
  const QString pdf = out("wide.PDF");
  const QString golden = fixture("wide.golden.pdf");
  // VANDREL_WRITE_GOLDEN=1 writes the golden file anew (then look at it).
  if (qEnvironmentVariableIntValue("VANDREL_WRITE_GOLDEN") == 1) testsupport::writeFile(golden, readFile(pdf));
  // In a run that has just written the golden file this compares the output with itself and
  // passes, so such a run proves nothing about the content.
  EXPECT_EQ(withoutDatesAndId(readFile(pdf)), withoutDatesAndId(readFile(golden)));
  // The page is the image size in points: 1000 * 72 / 96 = 750 and 500 * 72 / 96 = 375.
  EXPECT_TRUE(readFile(pdf).contains("/MediaBox [0.0000 0.0000 750.0000 375.0000]"));
  EXPECT_EQ(testsupport::qpdfCheckFailure(pdf), QString());
  // No metadata asked for: no stream and no sidecar.
  EXPECT_FALSE(readFile(pdf).contains("/Metadata"));
  EXPECT_FALSE(QFile::exists(out("wide.XML")));
  // Progress must end at exactly the size given on arrival, or the file would look unfinished.
  EXPECT_EQ(file_.bytesDone.load(), file_.size);
}

TEST_F(CreatePdfTest, MetadataGoesIntoThePdfAndTheSidecar) {
  action_.typeSettings<actions::CreatePdfSettings>().writeMetadata = true;
  // A name without an extension still has to give scan.PDF and scan.XML.
  arrive(QStringLiteral("scan"), readFile(fixture("photo300.jpg")));
  ConvertJob running = job();
  createPdf(running);
  const QByteArray pdf = readFile(out("scan.PDF"));
  const QByteArray sidecar = readFile(out("scan.XML"));
  EXPECT_TRUE(sidecar.startsWith("<?xpacket")) << sidecar.left(80).constData();
  // The sidecar and the PDF stream must hold the same packet byte for byte, and /Length must equal
  // the size of the sidecar. The line ends are part of the comparison.
  EXPECT_TRUE(pdf.contains("/Type /Metadata\r/Length " + QByteArray::number(sidecar.size()) + "\r>>\rstream\r\n" +
                           sidecar + "\rendstream\r"));
  EXPECT_EQ(testsupport::qpdfCheckFailure(out("scan.PDF")), QString());
}

TEST_F(CreatePdfTest, AnOutputThatCannotBeCreatedFailsAndASidecarThatCannotIsOnlyLogged) {
  action_.typeSettings<actions::CreatePdfSettings>().writeMetadata = true;
  // A folder where the sidecar would go.
  QDir().mkpath(out("scan.XML"));
  arrive(QStringLiteral("scan.jpg"), readFile(fixture("photo300.jpg")));
  ConvertJob running = job();
  // This must not throw although scan.XML cannot be opened as a file, and the PDF next to it must
  // still be complete.
  createPdf(running);
  EXPECT_EQ(testsupport::qpdfCheckFailure(out("scan.PDF")), QString());
  // The destination is a file, not a folder.
  testsupport::writeFile(folder_.filePath(QStringLiteral("plain")), "x");
  // A path below a plain file can be neither opened nor created. The job made earlier is used
  // again, and the expected message shows that it sees the changed destination_.
  destination_.name = folder_.filePath(QStringLiteral("plain/"));
  try {
    createPdf(running);
    FAIL() << "no exception";
  } catch (const CWException& e) {
    EXPECT_TRUE(e.failNow());
    EXPECT_EQ(e.message(), "Can't open output file " + folder_.filePath(QStringLiteral("plain/scan.PDF")) + " for writing");
  }
}

TEST_F(CreatePdfTest, ImagesAreScaledDownToTheActionsResolutionNeverUp) {
  struct Case {
    const char* name;
    int downsample;
    int width, height;
    double dpi;
  };
  // The first row shrinks by 72 / 300, from 1000 x 800 to 240 x 192. The 50 dpi image lies below
  // the target and keeps its 100 x 60 pixels and its own resolution. The PNG without a resolution
  // counts as 72 dpi and stays as it is.
  for (const Case& c : {Case{"photo300.jpg", 1, 240, 192, 72.0}, Case{"photo300.jpg", 0, 1000, 800, 300.0},
                        Case{"low50.tif", 1, 100, 60, 50.0}, Case{"nores.png", 1, 150, 75, 72.0}}) {
    action_.downsampleType = c.downsample;
    const ReadImage image = read(c.name, readFile(fixture(c.name)));
    EXPECT_EQ(image.bitmap.width, c.width) << c.name << c.downsample;
    EXPECT_EQ(image.bitmap.height, c.height) << c.name << c.downsample;
    EXPECT_NEAR(image.bitmap.xDpi, c.dpi, 0.01) << c.name << c.downsample;
    EXPECT_NEAR(image.bitmap.yDpi, c.dpi, 0.01) << c.name << c.downsample;
    // A colour JPEG kept at its size goes into the PDF as it is.
    EXPECT_EQ(!image.storedJpeg.isEmpty(), c.downsample == 0) << c.name;
  }
}

// The 1000 x 800 photo with its JFIF density set to `dpi`.
QByteArray photoAt(int dpi) {
  QByteArray jpeg = readFile(fixture("photo300.jpg"));
  // Bytes 14 and 16 are the horizontal and vertical density when the JFIF segment directly follows
  // the start marker. The unit byte before them is left alone, so the fixture has to state its
  // density in dots per inch already.
  qToBigEndian<quint16>(quint16(dpi), jpeg.data() + 14);
  qToBigEndian<quint16>(quint16(dpi), jpeg.data() + 16);
  return jpeg;
}

// Checks the reduced decoding alone and then the final bitmap, since the second would come out the
// same size if the decoder did too much work.
TEST_F(CreatePdfTest, AJpegIsDecodedAtTheSmallestEighthThatKeepsThePixelsOfTheTarget) {
  struct Case {
    int dpi;
    int decodedWidth, decodedHeight;  // libjpeg's reduced picture
    int width, height;                // the drawn bitmap at 72 dpi
  };
  action_.downsampleType = 1;
  action_.dpi = 72;
  // The target width is 1000 * 72 / dpi and libjpeg's steps are 125 pixels wide. At 300 dpi the
  // target is 240, so two eighths (250) suffice and the rest is scaled; at 240 dpi the target is
  // 300 and needs three eighths (375). At 576 and 144 dpi an eighth step hits the target exactly,
  // and at 100 dpi 720 needs six eighths (750).
  for (const Case& c : {Case{300, 250, 200, 240, 192}, Case{240, 375, 300, 300, 240}, Case{576, 125, 100, 125, 100},
                        Case{144, 500, 400, 500, 400}, Case{100, 750, 600, 720, 576}}) {
    image::DecodeOptions options;
    options.targetDpi = 72;
    const image::DecodeResult decoded = image::decodeJpeg(photoAt(c.dpi), options);
    ASSERT_EQ(decoded.status, image::DecodeResult::decoded) << c.dpi;
    EXPECT_EQ(decoded.image->pixels.width(), c.decodedWidth) << c.dpi;
    EXPECT_EQ(decoded.image->pixels.height(), c.decodedHeight) << c.dpi;
    const ReadImage image = read("photo.jpg", photoAt(c.dpi));
    EXPECT_EQ(image.bitmap.width, c.width) << c.dpi;
    EXPECT_EQ(image.bitmap.height, c.height) << c.dpi;
    EXPECT_NEAR(image.bitmap.xDpi, 72.0, 0.01) << c.dpi;
  }
}

TEST_F(CreatePdfTest, AJpegAtOrBelowTheTargetResolutionGoesIntoThePdfUnchanged) {
  action_.downsampleType = 1;
  action_.dpi = 72;
  // 72 is the limit itself and must still count as not above the target; 73 below is the first
  // value on the other side.
  for (const int dpi : {72, 50}) {
    const QByteArray jpeg = photoAt(dpi);
    arrive(QStringLiteral("photo.jpg"), jpeg);
    ConvertJob running = job();
    createPdf(running);
    const QByteArray pdf = readFile(out("photo.PDF"));
    // Both rounds write photo.PDF, so the second one passes only if the new document has replaced
    // the first.
    EXPECT_TRUE(pdf.contains("stream\r\n" + jpeg + "\rendstream")) << dpi;
    // A lower resolution gives a larger page, not more pixels: at 50 dpi the sides are 1000 * 72 /
    // 50 = 1440 and 800 * 72 / 50 = 1152 points.
    const QByteArray side = QByteArray::number(1000 * 72.0 / dpi, 'f', 4) + ' ' + QByteArray::number(800 * 72.0 / dpi, 'f', 4);
    EXPECT_TRUE(pdf.contains("/MediaBox [0.0000 0.0000 " + side + "]")) << dpi << pdf.left(2000).toStdString();
  }
  // Above it the picture is drawn smaller and encoded anew.
  EXPECT_TRUE(read("photo.jpg", photoAt(73)).storedJpeg.isEmpty());
  // A clipping path to look for keeps it from going in as it is.
  action_.typeSettings<actions::CreatePdfSettings>().useClippingPath = true;
  // The density of 50 would let the JPEG pass unchanged, so the setting alone makes the difference
  // here.
  EXPECT_TRUE(read("photo.jpg", photoAt(50)).storedJpeg.isEmpty());
}

TEST_F(CreatePdfTest, AColourJpegKeptAtItsSizeGoesIntoThePdfUnchanged) {
  action_.downsampleType = 0;
  const QByteArray jpeg = readFile(fixture("photo300.jpg"));
  // Bytes after the end-of-image marker stay out.
  arrive(QStringLiteral("photo.jpg"), jpeg + "trailing bytes");
  ConvertJob running = job();
  createPdf(running);
  const QByteArray pdf = readFile(out("photo.PDF"));
  // The end of the stream has to follow the last byte of the original JPEG directly, which shows
  // that the added text was dropped.
  EXPECT_TRUE(pdf.contains("stream\r\n" + jpeg + "\rendstream"));
  EXPECT_TRUE(pdf.contains("/MediaBox [0.0000 0.0000 240.0000 192.0000]"));
  EXPECT_EQ(testsupport::qpdfCheckFailure(out("photo.PDF")), QString());
  // Cut short, it is decoded and fails as before.
  EXPECT_EQ(failureOf("cut.jpg", jpeg.left(jpeg.size() - 100)), QStringLiteral("Vandrel could not read image /hot/cut.jpg"));
}

TEST_F(CreatePdfTest, TransparencyShowsWhiteOrTheTiledBackground) {
  action_.downsampleType = 0;
  const ReadImage white = read("alpha.png", readFile(fixture("alpha.png")));
  EXPECT_EQ(rgbAt(white.bitmap, 0, 0), (std::array<int, 3>{255, 255, 255}));
  // (20, 20) lies in an opaque part of the picture and must be red with either background, while
  // (0, 0) is transparent and shows what lies behind.
  EXPECT_EQ(rgbAt(white.bitmap, 20, 20), (std::array<int, 3>{255, 0, 0}));
  action_.typeSettings<actions::CreatePdfSettings>().useBackground = true;
  action_.filePath = fixture("bg.png");
  const ReadImage tiled = read("alpha.png", readFile(fixture("alpha.png")));
  EXPECT_EQ(rgbAt(tiled.bitmap, 0, 0), (std::array<int, 3>{0, 0, 255}));
  // Yellow at (4, 1) and the blue of (0, 0) again at (5, 2) are what a small background gives when
  // it starts anew after column 4 and row 1.
  EXPECT_EQ(rgbAt(tiled.bitmap, 4, 1), (std::array<int, 3>{255, 255, 0}));
  EXPECT_EQ(rgbAt(tiled.bitmap, 5, 2), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(rgbAt(tiled.bitmap, 20, 20), (std::array<int, 3>{255, 0, 0}));
  action_.filePath = fixture("missing.png");
  // The message names the background and not the image, so the user learns which of the two files
  // is missing.
  EXPECT_EQ(failureOf("alpha.png", readFile(fixture("alpha.png"))),
            QStringLiteral("Could not load background image ") + fixture("missing.png"));
}

TEST_F(CreatePdfTest, CmykJpegsComeOutInRgb) {
  const ReadImage image = read("cmyk.jpg", readFile(fixture("cmyk.jpg")));
  const auto red = rgbAt(image.bitmap, 10, 10);
  // The limits leave room for the losses of JPEG and of the colour conversion; exact values would
  // tie the test to one decoder.
  EXPECT_GT(red[0], 240);
  EXPECT_LT(red[1], 15);
  EXPECT_LT(red[2], 15);
}

TEST_F(CreatePdfTest, IffFilesAreReadByTheIffReaderWhateverTheCaseOfTheirExtension) {
  action_.downsampleType = 0;
  const QByteArray iff = readFile(testsupport::sourceDir() + QStringLiteral("/tests/convert/image/fixtures/render.iff"));
  const ReadImage image = read("RENDER.IFF", iff);
  EXPECT_GT(image.bitmap.width, 0);
  // The resolution is compared closely because the picture is kept at its size, so no scaling can
  // have changed it.
  EXPECT_NEAR(image.bitmap.xDpi, 96.0, 0.001);
}

TEST_F(CreatePdfTest, OtherFormatsGoThroughConvertEvenUnderAHostileName) {
  if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty()) GTEST_SKIP() << "no convert";
  action_.downsampleType = 0;
  // The name holds pieces that other programs interpret: a shell would run the $(...) part, and
  // ImageMagick takes [0] as a frame and %d as a number pattern. The picture must come out right
  // all the same.
  const ReadImage image = read("x[0] $(touch pwned) %d \"q\".pcx", readFile(fixture("plain.pcx")));
  EXPECT_EQ(image.bitmap.width, 30);
  EXPECT_EQ(image.bitmap.height, 20);
  EXPECT_EQ(rgbAt(image.bitmap, 3, 3), (std::array<int, 3>{255, 165, 0}));
  // If a shell had run the command, the file would lie in the working directory, either that of
  // the test or the temp folder checked next.
  EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
  EXPECT_FALSE(QFile::exists(folder_.filePath(QStringLiteral("temp/pwned"))));
}

// A red JPEG of 40 x 40 whose Photoshop resources hold a clipping path
// around the square from 10 to 30.
QByteArray jpegWithClippingPath() {
  image::RgbBitmap red;
  red.width = red.height = 40;
  red.xDpi = red.yDpi = 72;
  for (int i = 0; i < 40 * 40; ++i) red.pixels.insert(red.pixels.end(), {255, 0, 0});
  // The path goes into the finished JPEG afterwards, so its coding is untouched by the resource.
  const QByteArray jpeg = image::encodeJpeg(red, 90, nullptr);
  const auto be16 = [](int v) {
    QByteArray bytes(2, '\0');
    qToBigEndian<quint16>(quint16(v), bytes.data());
    return bytes;
  };
  const auto be32 = [&](std::int64_t v) { return be16(int(v >> 16) & 0xFFFF) + be16(int(v) & 0xFFFF); };
  // A path record is 26 bytes: a two-byte selector, then data filled up with zeros. The selectors
  // used here stay below 128, so the high byte can remain zero.
  const auto record = [](int selector, const QByteArray& rest) {
    QByteArray r(2, '\0');
    r[1] = char(selector);
    r += rest;
    r.resize(26, '\0');
    return r;
  };
  // Coordinates are fractions of the picture with 24 bits after the point, vertical first. 0.25
  // becomes 0x00400000 and stands for pixel 10 of 40.
  const auto point = [&](double y, double x) { return be32(std::int64_t(y * (1 << 24))) + be32(std::int64_t(x * (1 << 24))); };
  // Two fill rule records come first, then the start of a closed outline that announces four
  // knots. That number must match the records added by the loop.
  QByteArray path = record(6, {}) + record(8, {}) + record(0, be16(4));
  for (const auto& [y, x] : {std::pair{0.25, 0.25}, {0.25, 0.75}, {0.75, 0.75}, {0.75, 0.25}}) {
    // A knot holds the control point before it, the point itself and the control point after it.
    // With the three equal the edges are straight, and 2 + 3 * 8 bytes fill the record exactly.
    path += record(1, point(y, x) + point(y, x) + point(y, x));
  }
  // Number 2000 is the first one Photoshop keeps for paths, and the two zero bytes are an empty
  // name with its padding. The seven records make 182 bytes, an even size, so no padding follows
  // them.
  const QByteArray resource = "8BIM" + be16(2000) + QByteArray(2, '\0') + be32(path.size()) + path;
  // The length of 14 takes in the zero byte that ends the signature.
  const QByteArray app13 = QByteArray("Photoshop 3.0", 14) + resource;
  // The segment goes right behind the start marker. Its length field counts itself but not the
  // marker: 14 + 12 + 182 bytes of content plus 2 give 210.
  return jpeg.left(2) + "\xFF\xED" + be16(int(app13.size()) + 2) + app13 + jpeg.mid(2);
}

TEST_F(CreatePdfTest, AClippingPathMakesTheOutsideShowWhite) {
  if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty()) GTEST_SKIP() << "no convert";
  action_.downsampleType = 0;
  action_.typeSettings<actions::CreatePdfSettings>().useClippingPath = true;
  const ReadImage image = read("clipped.jpg", jpegWithClippingPath());
  ASSERT_EQ(image.bitmap.width, 40);
  const auto outside = rgbAt(image.bitmap, 2, 2);
  const auto inside = rgbAt(image.bitmap, 20, 20);
  // Green tells the two colours apart, since red is 255 in both the white outside and the red
  // square.
  EXPECT_GT(outside[1], 240) << outside[0] << " " << outside[1] << " " << outside[2];
  EXPECT_GT(inside[0], 240);
  EXPECT_LT(inside[1], 15);
  // Without the setting the path is not used: the JPEG goes in as it is.
  action_.typeSettings<actions::CreatePdfSettings>().useClippingPath = false;
  EXPECT_FALSE(read("clipped.jpg", jpegWithClippingPath()).storedJpeg.isEmpty());
}

// The fixture with its size fields set to `width` x `height`.
QByteArray hugeJpeg() {
  QByteArray jpeg = readFile(fixture("wide.jpg"));
  // The frame header holds the height 5 bytes and the width 7 bytes after its marker. The fixture
  // must be a baseline JPEG, whose marker this is; a search without a result would make the next
  // lines patch the wrong bytes.
  const qsizetype sof = jpeg.indexOf("\xFF\xC0");
  // 60000 x 60000 pixels need 10.8 GB at three bytes each, while the file itself stays small.
  qToBigEndian<quint16>(60000, jpeg.data() + sof + 5);
  qToBigEndian<quint16>(60000, jpeg.data() + sof + 7);
  return jpeg;
}

QByteArray hugePng() {
  QByteArray png = readFile(fixture("nores.png"));
  qToBigEndian<quint32>(100000, png.data() + 16);
  qToBigEndian<quint32>(100000, png.data() + 20);
  // The header's checksum covers its type and 13 data bytes, 17 from offset 12 on, and stands at
  // 29. Without a new one a reader could refuse the file for the checksum and never come to its
  // size.
  const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17));
  qToBigEndian<quint32>(crc, png.data() + 29);
  return png;
}

QByteArray hugeTiff() {
  QByteArray tiff = readFile(fixture("low50.tif"));
  // Offset 4 holds the place of the first directory, which starts with its number of entries. The
  // reads are little-endian, so the fixture has to be a TIFF of that kind.
  const quint32 directory = qFromLittleEndian<quint32>(tiff.constData() + 4);
  const int entries = qFromLittleEndian<quint16>(tiff.constData() + directory);
  for (int i = 0; i < entries; ++i) {
    char* entry = tiff.data() + directory + 2 + i * 12;
    const quint16 tag = qFromLittleEndian<quint16>(entry);
    // Tags 256 and 257 are width and height, with the value 8 bytes into the entry. Writing the
    // low two bytes suits a 16-bit value and also a 32-bit one whose upper half is zero.
    if (tag == 256 || tag == 257) qToLittleEndian<quint16>(65535, entry + 8);
  }
  return tiff;
}

TEST_F(CreatePdfTest, DamagedOrOversizedFilesFailWithTheirName) {
  const QByteArray jpeg = readFile(fixture("wide.jpg"));
  const QByteArray png = readFile(fixture("nores.png"));
  const QByteArray tiff = readFile(fixture("low50.tif"));
  // The 60 bytes cut from the PNG reach well past its 12-byte end chunk. The last case has the
  // extension of a JPEG but no image data at all, and must give the same message as the others.
  const std::pair<const char*, QByteArray> cases[] = {
      {"cut.jpg", jpeg.left(jpeg.size() / 2)}, {"cut.png", png.left(png.size() - 60)},
      {"cut.tif", tiff.left(tiff.size() / 2)}, {"huge.jpg", hugeJpeg()},
      {"huge.png", hugePng()},                 {"huge.tif", hugeTiff()},
      {"text.jpg", "not an image at all"},
  };
  for (const auto& [name, bytes] : cases) {
    EXPECT_EQ(failureOf(name, bytes), QStringLiteral("Vandrel could not read image /hot/") + QLatin1String(name));
  }
}

TEST_F(CreatePdfTest, AFileLargerThanThePictureBudgetIsRefusedBeforeItIsRead) {
  limits_.pixelBudget = std::make_shared<image::PixelBudget>(std::int64_t(64) << 20);
  // 100 MB of holes behind a JPEG's start: nothing of it is read.
  arrive(QStringLiteral("sparse.jpg"), readFile(fixture("wide.jpg")));
  QFile sparse(file_.tempName);
  // The budget is 67,108,864 bytes and the copy now has 100,000,000. file_.size still holds the
  // small size from the arrival, so a check of that field alone would let the file through.
  ASSERT_TRUE(sparse.resize(100'000'000));
  EXPECT_EQ(failureOfArrived(), QStringLiteral("Vandrel could not read image /hot/sparse.jpg"));
  // A refusal must leave nothing booked, or later files would find less room than there is.
  EXPECT_EQ(limits_.pixelBudget->inUse(), 0);
}

TEST_F(CreatePdfTest, APictureWhoseDrawingNeedsWeightsBeyondTheBudgetIsRefused) {
  limits_.pixelBudget = std::make_shared<image::PixelBudget>(std::int64_t(64) << 20);
  // One pixel wide, four million high at 600 dpi: its one-bit rows take
  // 4 MB, its drawing at 72 dpi 1.4 MB, but the weights of 480,000 rows
  // drawn from eight each 70 MiB.
  EXPECT_EQ(failureOf("thin.png", imagetest::blankOneBitPng(1, 4'000'000, 600)),
            QStringLiteral("Vandrel could not read image /hot/thin.png"));
  EXPECT_EQ(limits_.pixelBudget->inUse(), 0);
}

TEST_F(CreatePdfTest, ThePictureHoldsItsShareOfTheBudgetUntilItIsWritten) {
  limits_.pixelBudget = std::make_shared<image::PixelBudget>(std::int64_t(64) << 20);
  action_.downsampleType = 0;
  {
    const ReadImage image = read("shot.png", readFile(fixture("nores.png")));
    // The file and the decoded pixels are given back; the drawing is held.
    EXPECT_EQ(limits_.pixelBudget->inUse(), std::int64_t(image.bitmap.width) * image.bitmap.height * 3);
  }
  EXPECT_EQ(limits_.pixelBudget->inUse(), 0);
}

TEST_F(CreatePdfTest, ASixteenBitCmykTiffIsReadByConvert) {
  const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
  if (convert.isEmpty()) GTEST_SKIP() << "no convert";
  action_.downsampleType = 0;
  // The three compressions give the reader the same pixels in different packing, so one set of
  // checks serves them all.
  for (const char* compression : {"None", "LZW", "Zip"}) {
    const QString path = folder_.filePath(QStringLiteral("cmyk16.tif"));
    ASSERT_EQ(testsupport::runProgram(convert, {"-size", "300x200", "xc:cyan", "-colorspace", "CMYK", "-depth", "16",
                                                "-compress", compression, path})
                  .exitCode,
              0);
    const ReadImage image = read("cmyk16.tif", readFile(path));
    EXPECT_EQ(image.bitmap.width, 300) << compression;
    EXPECT_EQ(image.bitmap.height, 200) << compression;
    const auto cyan = rgbAt(image.bitmap, 150, 100);
    // The way from CMYK to RGB need not give pure cyan, so the limits ask just for little red and
    // much blue.
    EXPECT_LT(cyan[0], 60) << compression;
    EXPECT_GT(cyan[2], 200) << compression;
  }
}

}  // namespace
