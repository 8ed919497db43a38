// The IPTC record of JPEG files built byte by byte: datasets to XMP by the
// table, arrays and plain properties, other datasets by number, the
// resource found whatever its name, and damaged records ending the reading.
#include "convert/image/CIptcData.h"

#include "convert/image/CImageMeta.h"
#include "convert/image/ImageBytes.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using image::CImageMeta;
using image::CIptcData;
using namespace imagetest;

// Feeds hand-made JPEG bytes to the IPTC reader and looks up the XMP properties it leaves in a
// CImageMeta. The builders nest: datasets are joined into a Photoshop segment, which goes into a
// JPEG file, so a test can damage one layer and keep the others sound. Lookups give "(none)" for a
// missing property, which keeps absence distinct from an empty value.
QByteArray property(const CImageMeta& meta, const char* ns, const char* name) {
  QByteArray value;
  return meta.getProperty(ns, name, &value) ? value : QByteArray("(none)");
}

// The target is set before reading, and each call uses a new reader, so no character set or other
// reader state passes from one file to the next. The result is 1 for a JPEG and 0 for another kind
// of file.
int readInto(CImageMeta& meta, const QByteArray& file) {
  CIptcData iptc;
  iptc.setXmpTarget(&meta);
  return iptc.readJpegBytes(file);
}

TEST(IptcData, DatasetsBecomeTheirPropertiesKeywordsAnArrayTitleTheLastOne) {
  // Datasets 25 and 5 alternate on purpose: the keywords must collect in order although titles
  // come between them, and each later title must replace the one before.
  const QByteArray datasets = iptcDataset(2, 0, be16(4)) + iptcDataset(2, 25, "press") + iptcDataset(2, 5, "first") +
                              iptcDataset(2, 25, "proof") + iptcDataset(2, 5, "second") + iptcDataset(2, 25, "plate") +
                              iptcDataset(2, 5, "third") + iptcDataset(2, 55, "20260504") + iptcDataset(2, 80, "A. Printer") +
                              iptcDataset(2, 60, "102030+0000") + iptcDataset(2, 221, "x") + iptcDataset(2, 116, "(c) Vandrel");
  CImageMeta meta;
  // The JFIF segment comes first, so the reader has to step over a foreign segment to reach the
  // IPTC data.
  EXPECT_EQ(readInto(meta, jpegFile(jpegSegment(0xE0, "JFIF") + photoshopSegment(datasets))), 1);
  EXPECT_EQ(property(meta, image::dcNamespace, "dc:subject[1]"), "press");
  EXPECT_EQ(property(meta, image::dcNamespace, "dc:subject[2]"), "proof");
  EXPECT_EQ(property(meta, image::dcNamespace, "dc:subject[3]"), "plate");
  EXPECT_EQ(property(meta, image::dcNamespace, "dc:subject[4]"), "(none)");
  EXPECT_EQ(property(meta, image::dcNamespace, "dc:title"), "third");
  EXPECT_EQ(property(meta, image::photoshopNamespace, "photoshop:DateCreated"), "20260504");
  EXPECT_EQ(property(meta, image::dcNamespace, "dc:creator[1]"), "A. Printer");
  EXPECT_EQ(property(meta, image::dcNamespace, "dc:rights"), "(c) Vandrel");
  // Datasets 60 and 221 end up under a name made from their number, while dataset 0 of the same
  // record is not stored at all.
  EXPECT_EQ(property(meta, image::iptcCoreNamespace, "Iptc4xmpCore:IptcCode60"), "102030+0000");
  EXPECT_EQ(property(meta, image::iptcCoreNamespace, "Iptc4xmpCore:IptcCode221"), "x");
  EXPECT_EQ(property(meta, image::iptcCoreNamespace, "Iptc4xmpCore:IptcCode0"), "(none)");
}

TEST(IptcData, OtherFilesAreNotReadAndAJpegWithoutTheSegmentStoresNothing) {
  CImageMeta meta;
  const QByteArray empty = meta.serialize(false);
  // Lengths are given because both signatures contain zero bytes, where a C string would end.
  EXPECT_EQ(readInto(meta, QByteArray("\x89PNG\r\n\x1A\n\0\0\0\0", 12)), 0);
  EXPECT_EQ(readInto(meta, QByteArray("II*\0\x08\0\0\0\0\0\0\0", 12)), 0);
  // The result is 1 although nothing is stored: it says that the file is a JPEG, not that IPTC
  // data was found.
  EXPECT_EQ(readInto(meta, jpegFile(jpegSegment(0xE0, "JFIF"))), 1);
  EXPECT_EQ(meta.serialize(false), empty);
}

TEST(IptcData, AFixturePhotoIsReadWhole) {
  const QString fixtures = testsupport::sourceDir() + QStringLiteral("/tests/convert/image/fixtures/");
  const QByteArray photo = testsupport::readFile(fixtures + QStringLiteral("photo.jpg"));
  CImageMeta meta;
  CIptcData iptc;
  iptc.setXmpTarget(&meta);
  EXPECT_EQ(iptc.readJpegBytes(photo), 1);
  EXPECT_EQ(iptc.fileLength(), photo.size());
  // The literal is split because "b", "e" and "c" are hex digits and would otherwise be read as
  // part of the \xBC escape.
  EXPECT_EQ(property(meta, image::dcNamespace, "dc:subject[2]"), "L\xC3\xBC" "beck");
  EXPECT_EQ(iptc.readJpegBytes(testsupport::readFile(fixtures + QStringLiteral("scan.tif"))), 0);
}

TEST(IptcData, TheResourceIsFoundWhateverTheLengthOfItsName) {
  // With its length byte, "a" takes 2 bytes and needs no padding, "ab" takes 3 and is padded to 4,
  // and the empty name takes 1 and is padded to 2. A reader that mishandles the padding would miss
  // the resource's size field.
  for (const QByteArray& name : {QByteArray("a"), QByteArray("ab"), QByteArray()}) {
    CImageMeta meta;
    readInto(meta, jpegFile(photoshopSegment(iptcDataset(2, 90, "Lyon"), name)));
    EXPECT_EQ(property(meta, image::photoshopNamespace, "photoshop:City"), "Lyon") << name.constData();
  }
}

// The envelope record's coded character set says UTF-8; without it the
// texts are ANSI.
TEST(IptcData, EnvelopeDatasetsAreSteppedOverAndTheirCharacterSetHonoured) {
  CImageMeta utf8;
  // Dataset 90 occurs in both records: in record 1 it names the character set, in record 2 it is
  // the city, so the reader must tell records apart.
  readInto(utf8, jpegFile(photoshopSegment(iptcDataset(1, 90, "\x1B%G") + iptcDataset(2, 90, "L\xC3\xBC" "beck"))));
  EXPECT_EQ(property(utf8, image::photoshopNamespace, "photoshop:City"), "L\xC3\xBC" "beck");
  CImageMeta ansi;
  // The single byte FC must come out as the UTF-8 pair C3 BC.
  readInto(ansi, jpegFile(photoshopSegment(iptcDataset(1, 0, be16(4)) + iptcDataset(2, 90, "L\xFC" "beck"))));
  EXPECT_EQ(property(ansi, image::photoshopNamespace, "photoshop:City"), "L\xC3\xBC" "beck");
}

TEST(IptcData, DamagedRecordsEndTheReadingWithWhatWasStored) {
  struct Case {
    const char* what;
    QByteArray datasets;
  };
  const QByteArray good = iptcDataset(2, 25, "kept");
  // The first case declares 4 value bytes but holds 2. The second has 1D in place of the 1C
  // marker, and the sound dataset after it must not be picked up. The third stops after 4 of the 5
  // header bytes.
  const Case cases[] = {
      {"value past the end", good + iptcDataset(2, 25, "lost").chopped(2)},
      {"no tag marker", good + QByteArray("\x1D\x02\x19\x00\x01x", 6) + iptcDataset(2, 25, "lost")},
      {"header cut short", good + QByteArray("\x1C\x02\x19\x00", 4)},
  };
  for (const Case& c : cases) {
    CImageMeta meta;
    EXPECT_EQ(readInto(meta, jpegFile(photoshopSegment(c.datasets))), 1) << c.what;
    EXPECT_EQ(property(meta, image::dcNamespace, "dc:subject[1]"), "kept") << c.what;
    EXPECT_EQ(property(meta, image::dcNamespace, "dc:subject[2]"), "(none)") << c.what;
  }
  // An empty dataset carries nothing; the walk goes on after it.
  CImageMeta meta;
  // The empty keyword takes no place in the array, so "kept" is still item 1.
  readInto(meta, jpegFile(photoshopSegment(iptcDataset(2, 25, "") + good)));
  EXPECT_EQ(property(meta, image::dcNamespace, "dc:subject[1]"), "kept");
}

}  // namespace
