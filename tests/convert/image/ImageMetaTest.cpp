// Image metadata to XMP: property items written by their type, the
// fixtures' packets through the real metadata tool against golden files,
// the Photoshop layers' transparency and the trace lines of what is skipped.
#include "convert/image/ImageMetaExtract.h"

#include "app/Logs.h"
#include "convert/image/ImageBytes.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using image::CImageMeta;
using image::PropertyItem;
using namespace imagetest;

QString fixture(const QString& name) { return testsupport::sourceDir() + QStringLiteral("/tests/convert/image/fixtures/") + name; }

// An absent property reads as "(none)", so it can't be mistaken for one present with an empty
// value. The rows for skipped items expect exactly this text.
QByteArray metaProperty(const CImageMeta& meta, const char* ns, const char* name) {
  QByteArray value;
  return meta.getProperty(ns, name, &value) ? value : QByteArray("(none)");
}

// One property item and the XMP text it must become. `name` carries its prefix, because the test
// picks the namespace from it.
struct ItemCase {
  const char* what;
  std::uint16_t id;
  std::uint16_t type;
  std::uint32_t count;
  QByteArray value;  // big-endian
  const char* name;
  const char* expected;
};

TEST(ImageMeta, PropertyItemsAreWrittenByTheirType) {
  // Where an item holds several values, each overwrites the one before: the shorts 1 and 6 leave
  // "6", and three rationals leave "1500/100", which is not reduced. The text lengths count the
  // closing zero byte, so "Maker", a zero, "junk" and the literal's own zero make 11. 3000000000
  // lies above 2147483647 and would come out negative if read as signed.
  const ItemCase cases[] = {
      {"rational exposure", 0x829A, image::typeRational, 1, be32(1) + be32(125), "exif:ExposureTime", "1/125"},
      {"signed rational bias", 0x9204, image::typeSignedRational, 1, be32(std::uint32_t(-2)) + be32(3),
       "exif:ExposureBiasValue", "-2/3"},
      {"undefined bytes", 0x9000, image::typeUndefined, 4, "0220", "exif:ExifVersion", "48 50 50 48"},
      {"three rationals, the last remains", 0x0002, image::typeRational, 3,
       be32(48) + be32(1) + be32(8) + be32(1) + be32(1500) + be32(100), "exif:GPSLatitude", "1500/100"},
      {"text up to its zero byte", 0x010F, image::typeAscii, 11, QByteArray("Maker\0junk", 11), "tiff:Make", "Maker"},
      {"ANSI text", 0x013B, image::typeAscii, 5, QByteArray("J\xF6rg", 5), "tiff:Artist", "J\xC3\xB6rg"},
      {"shorts, the last remains", 0x0112, image::typeShort, 2, be16(1) + be16(6), "tiff:Orientation", "6"},
      {"bytes, the last remains", 0x0000, image::typeByte, 4, QByteArray("\x02\x03\x00\x07", 4), "exif:GPSVersionID", "7"},
      {"unsigned long beyond 31 bits", 0xA002, image::typeLong, 1, be32(3000000000u), "exif:PixelXDimension",
       "3000000000"},
      {"signed long", 0x9206, image::typeSignedLong, 1, be32(std::uint32_t(-5)), "exif:SubjectDistance", "-5"},
      {"signed short is skipped", 0x9207, image::typeSignedShort, 1, be16(3), "exif:MeteringMode", "(none)"},
      {"the first row of the table wins", 0x829D, image::typeRational, 1, be32(56) + be32(10), "exif:FNumber", "56/10"},
  };
  for (const ItemCase& c : cases) {
    CImageMeta meta;
    // The final `true` goes with the big-endian bytes that be16 and be32 put in the table.
    PropertyItem item{c.id, c.type, c.count, c.value, true};
    image::writePropertyItem(meta, item);
    // Every name without the "exif:" prefix is looked up as TIFF, so a row from a third namespace
    // would read "(none)" until this choice is extended.
    const char* ns = QByteArray(c.name).startsWith("exif:") ? image::exifNamespace : image::tiffNamespace;
    EXPECT_EQ(metaProperty(meta, ns, c.name), QByteArray(c.expected)) << c.what;
  }
}

TEST(ImageMeta, APhotoGivesItsExifAndIptcAndNoBytesAnEmptyPacket) {
  const auto meta = image::extractGdiplusMeta(testsupport::readFile(fixture(QStringLiteral("photo.jpg"))), nullptr);
  EXPECT_EQ(metaProperty(*meta, image::exifNamespace, "exif:ExposureTime"), "1/125");
  EXPECT_EQ(metaProperty(*meta, image::dcNamespace, "dc:subject[1]"), "press");
  // Empty input still gives an object, which is compared by its serialized text with a freshly
  // made one.
  const auto empty = image::extractGdiplusMeta(QByteArrayView(), nullptr);
  EXPECT_EQ(empty->serialize(false), CImageMeta().serialize(false));
}

TEST(ImageMeta, TextsAreCutToTheirLimitAtACharacterBoundary) {
  CImageMeta meta;
  const QString text = QString(1999, QLatin1Char('a')) + QStringLiteral("\u00E9\u00E9");
  image::addMetaText(meta, image::tiffNamespace, "tiff:Software", text, false);
  EXPECT_EQ(metaProperty(meta, image::tiffNamespace, "tiff:Software"), QByteArray(1999, 'a'));
}

TEST(ImageMeta, SkippedItemsAreTraced) {
  // Made before the extraction, because the trace is read back from debugLog.txt in this folder.
  testsupport::ProgramFolder folder;
  // A TIFF directory with a signed short of the table and a tag outside it.
  const QByteArray tiff = QByteArray("MM\0*", 4) + be32(8) + be16(2) +  //
                          be16(0x9207) + be16(image::typeSignedShort) + be32(1) + be16(3) + be16(0) +  //
                          be16(0x0150) + be16(image::typeShort) + be32(1) + be16(1) + be16(0) + be32(0);
  // The directory starts at offset 8, right after the header: a count of 2, two entries of 12
  // bytes and a zero offset for the next directory, 38 bytes in all. Each short sits at the front
  // of its 4-byte value field, followed by two bytes of filling.
  const auto meta = image::extractGdiplusMeta(QByteArrayView(tiff), nullptr);
  // The log is closed before its file is read, so that the lines are complete on disk.
  Logs::instance().close();
  const QStringList trace = testsupport::readLines(folder.file(QStringLiteral("debugLog.txt")));
  // The 8 is TIFF's type code for a signed short. The wording has to match the log's own spelling
  // letter by letter, and the line must occur exactly once.
  EXPECT_TRUE(trace.filter(QStringLiteral("Extract medata received 8")).size() == 1) << trace.join('\n').toStdString();
  // The tag is traced in hexadecimal, and the length in bytes: one short gives 2, not its count of
  // 1.
  EXPECT_TRUE(trace.filter(QStringLiteral("extractGdiplusMeta unknown id tag 150 type 3 length 2")).size() == 1)
      << trace.join('\n').toStdString();
}

TEST(ImageMeta, PhotoshopLayersGiveTheAlphaAndSetTheMaskFlag) {
  const QByteArray tiff = testsupport::readFile(fixture(QStringLiteral("layers.tif")));
  image::ArgbBitmap pixels(8, 6);
  const auto meta = image::extractGdiplusMeta(QByteArrayView(tiff), &pixels);
  EXPECT_TRUE(meta->mask());
  EXPECT_TRUE(meta->errorText().isEmpty());
  EXPECT_EQ(pixels.pixel(2, 1)[image::ArgbBitmap::alphaByte], 0x10);
  EXPECT_EQ(pixels.pixel(5, 4)[image::ArgbBitmap::alphaByte], 0xFF);
  EXPECT_EQ(pixels.pixel(0, 0)[image::ArgbBitmap::alphaByte], 0);
  // A damaged block leaves the flag off and the reader's message in the text.
  QByteArray damaged = tiff;
  const qsizetype header = damaged.indexOf("Adobe Photoshop Document Data Block");
  // The header text has 35 characters and a closing zero byte, so offset 36 is the first byte
  // after it.
  damaged[header + 36] = 'X';  // the first block's signature
  const auto broken = image::extractGdiplusMeta(QByteArrayView(damaged), &pixels);
  EXPECT_FALSE(broken->mask());
  EXPECT_TRUE(broken->errorText().startsWith(QStringLiteral("Illegal signature"))) << broken->errorText().toStdString();
}

// The metadata tool on each fixture prints what its golden file holds.
TEST(ImageMeta, TheToolDumpsTheFixturesAsTheGoldenFilesSay) {
  for (const char* name : {"photo.jpg", "scan.tif", "layers.tif", "render.iff"}) {
    const QString file = fixture(QLatin1String(name));
    // The tool is run from the build directory, so it must have been built before this test runs.
    const testsupport::ProgramRun run =
        testsupport::runProgram(testsupport::binaryDir() + QStringLiteral("/src/vandrel_imagemeta"), {file});
    EXPECT_EQ(run.exitCode, 0) << name;
    const QString golden = testsupport::sourceDir() + QStringLiteral("/tests/convert/image/golden/") +
                           QLatin1String(name) + QStringLiteral(".txt");
    EXPECT_EQ(run.output.toStdString(), testsupport::readFile(golden).toStdString()) << name;
  }
}

}  // namespace
