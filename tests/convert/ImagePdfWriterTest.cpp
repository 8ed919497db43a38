// The image PDF writer: object numbering with and without metadata, the
// page geometry in single-precision points, cross-reference offsets that
// point at their objects, and identifiers that differ between documents.
#include "convert/types/ImagePdfWriter.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using namespace imagepdf;

// Produces small PDFs in memory with t2p_write_pdf_from_buffer and checks their bytes. The order
// of calls is fixed: t2p_init, t2p_describe_jpeg, then size, resolution and metadata, and last the
// write into a ByteSink. The JPEG is copied without being decoded, so a few placeholder bytes do
// for most tests. objectBody() then cuts single objects out of the result for exact comparison.
// The last test bypasses this path with a sink that runs full.
QByteArray write(std::uint32_t width, std::uint32_t height, float dpi, const QByteArray* xmp,
                 const QByteArray& jpeg = QByteArray("\xFF\xD8 image \xFF\xD9")) {
  const std::unique_ptr<t2p_context> t2p = t2p_init();
  t2p_describe_jpeg(*t2p);
  t2p->tiff_width = width;
  t2p->tiff_length = height;
  t2p->tiff_xres = dpi;
  t2p->tiff_yres = dpi;
  t2p->pdf_xmp = xmp;
  QByteArray out;
  // Returning the full count tells the writer that everything was taken; a smaller number counts
  // as an error, as the last test shows.
  ByteSink sink{[&out](const char* bytes, std::size_t count) {
    out.append(bytes, qsizetype(count));
    return count;
  }};
  const std::uint64_t written = t2p_write_pdf_from_buffer(*t2p, sink, jpeg);
  // The result is the total number of bytes, which callers can hold against what arrived.
  EXPECT_EQ(written, std::uint64_t(out.size()));
  // Closing the sink afterwards adds nothing.
  EXPECT_EQ(sink.write("TIFF directory", 14), 14u);
  EXPECT_EQ(written, std::uint64_t(out.size()));
  return out;
}

// Returns what stands between "N 0 obj" and "endobj", or nothing when the object is missing. The
// line end in front of the number belongs to the search, as "1 0 obj" would otherwise also be
// found inside "11 0 obj".
QByteArray objectBody(const QByteArray& pdf, int number) {
  const QByteArray start = QByteArray::number(number) + " 0 obj\r";
  // Object 1 follows the header's line feed, the others an "endobj\r".
  qsizetype at = pdf.indexOf("\r" + start);
  if (at < 0) at = pdf.indexOf("\n" + start);
  if (at < 0) return {};
  const qsizetype begin = at + 1 + start.size();
  return pdf.mid(begin, pdf.indexOf("endobj\r", begin) - begin);
}

TEST(ImagePdfWriter, WithoutMetadataEightObjectsAndNoMetadataEntry) {
  const QByteArray pdf = write(1000, 500, 96.0f, nullptr);
  EXPECT_TRUE(pdf.startsWith("%PDF-1.4 \r%\xE2\xE3\xCF\xD3\r\n"));
  // Pins the order without metadata: catalogue, information, page tree, page, page content and its
  // length, image and its length. Each reference in these bodies has to agree with it.
  EXPECT_EQ(objectBody(pdf, 1), QByteArray("<< \r/Type /Catalog \r/Pages 3 0 R \r>>\r"));
  EXPECT_TRUE(objectBody(pdf, 2).startsWith("<< \r/CreationDate (D:"));
  EXPECT_TRUE(objectBody(pdf, 2).endsWith(")\r/Producer (Vandrel)\r>> \r"));
  EXPECT_EQ(objectBody(pdf, 3), QByteArray("<< \r/Type /Pages \r/Kids [ 4 0 R ] \r/Count 1 \r>> \r"));
  EXPECT_EQ(objectBody(pdf, 4),
            QByteArray("<<\r/Type /Page \r/Parent 3 0 R \r/MediaBox [0.0000 0.0000 750.0000 375.0000] \r"
                       "/Contents 5 0 R \r/Resources << \r/XObject <<\r/Im1 7 0 R >>\r/ProcSet [ /ImageC ]\r>>\r>>\r"));
  // An image is drawn into a unit square, so the matrix stretches it to the page size of 750 x 375
  // points.
  const QByteArray line = "q  750.0000 0.0000 0.0000 375.0000 0.0000 0.0000 cm /Im1 Do Q\r";
  EXPECT_EQ(objectBody(pdf, 5), "<< \r/Length 6 0 R \r >>\rstream\r\n" + line + "\rendstream\r");
  // The length counts the line with its own carriage return but not the one written ahead of
  // "endstream".
  EXPECT_EQ(objectBody(pdf, 6), QByteArray::number(line.size()) + "\r");
  EXPECT_EQ(objectBody(pdf, 7),
            QByteArray("<< \r/Length 8 0 R \r/Type /XObject \r/Subtype /Image \r/Name /Im1\r/Width 1000\r/Height 500"
                       "\r/BitsPerComponent 8\r/ColorSpace /DeviceRGB \r/Filter /DCTDecode  >>\rstream\r\n"
                       "\xFF\xD8 image \xFF\xD9\rendstream\r"));
  // The placeholder JPEG has 2 + 7 + 2 = 11 bytes.
  EXPECT_EQ(objectBody(pdf, 8), QByteArray("11\r"));
  // /Size is one more than the eight objects because the table also has an entry 0.
  EXPECT_TRUE(pdf.contains("trailer\r<<\r/Size 9\r/Root 1 0 R \r/Info 2 0 R \r/ID[<"));
  EXPECT_TRUE(pdf.endsWith("\r%%EOF\r"));
}

TEST(ImagePdfWriter, MetadataIsObjectTwoAndMovesTheRestOn) {
  const QByteArray xmp = "<x:xmpmeta/>";
  const QByteArray pdf = write(10, 10, 72.0f, &xmp);
  // The page tree moves from 3 to 4, and /Metadata appears in the catalogue just when there is a
  // packet.
  EXPECT_EQ(objectBody(pdf, 1), QByteArray("<< \r/Type /Catalog \r/Pages 4 0 R \r/Metadata 2 0 R \r>>\r"));
  EXPECT_EQ(objectBody(pdf, 2),
            QByteArray("<<\r/Subtype /XML\r/Type /Metadata\r/Length 12\r>>\rstream\r\n<x:xmpmeta/>\rendstream\r"));
  EXPECT_TRUE(pdf.contains("/Size 10\r/Root 1 0 R \r/Info 3 0 R \r"));
  // A present empty packet still gives its object.
  const QByteArray empty;
  // A null pointer means no metadata, while a pointer to an empty packet means metadata of length
  // 0. The two must not be treated alike.
  EXPECT_TRUE(objectBody(write(10, 10, 72.0f, &empty), 2).contains("/Length 0\r>>\rstream\r\n\rendstream\r"));
}

TEST(ImagePdfWriter, PagesInSinglePrecisionPoints) {
  struct Case {
    std::uint32_t width, height;
    float dpi;
    const char* mediaBox;
  };
  // Sides are pixels * 72 / dpi: 2480 at 300 dpi gives 595.2. A resolution of 0 is taken as 300
  // dpi, so 3000 x 2000 becomes 720 x 480 and nothing is divided by zero.
  for (const Case& c : {Case{1000, 500, 96.0f, "[0.0000 0.0000 750.0000 375.0000]"},
                        Case{3000, 2000, 0.0f, "[0.0000 0.0000 720.0000 480.0000]"},
                        Case{2480, 3508, 300.0f, "[0.0000 0.0000 595.2000 841.9200]"}}) {
    EXPECT_TRUE(write(c.width, c.height, c.dpi, nullptr).contains(c.mediaBox)) << c.mediaBox;
  }
}

TEST(ImagePdfWriter, CrossReferencesPointAtTheirObjects) {
  const QByteArray xmp = "<x/>";
  for (const QByteArray* packet : {static_cast<const QByteArray*>(nullptr), &xmp}) {
    const QByteArray pdf = write(64, 32, 72.0f, packet);
    const int objects = packet ? 9 : 8;
    // The "0 " at the end of the search keeps it from stopping at "startxref", which comes later
    // and is followed by the offset.
    const qsizetype xref = pdf.lastIndexOf("xref\r0 ");
    ASSERT_GT(xref, 0);
    EXPECT_TRUE(pdf.endsWith("startxref\r" + QByteArray::number(xref) + "\r%%EOF\r"));
    const QByteArray head = "xref\r0 " + QByteArray::number(objects + 1) + " \r0000000000 65535 f\r\n";
    ASSERT_EQ(pdf.mid(xref, head.size()), head);
    for (int n = 1; n <= objects; ++n) {
      // An entry is exactly 20 bytes: ten digits, a space, five digits, a space, the letter and
      // two line end bytes. Entry 0 is part of the head, so object 3 starts 40 bytes after it.
      const QByteArray entry = pdf.mid(xref + head.size() + (n - 1) * 20, 20);
      ASSERT_TRUE(entry.endsWith(" 00000 n\r\n")) << entry.constData();
      const qsizetype offset = entry.left(10).toLongLong();
      EXPECT_TRUE(pdf.mid(offset).startsWith(QByteArray::number(n) + " 0 obj\r")) << n;
    }
  }
}

TEST(ImagePdfWriter, EveryDocumentGetsItsOwnIdentifier) {
  // Both halves of the identifier are 32 hex digits, and in a newly written document they are the
  // same.
  const QRegularExpression id(QStringLiteral("/ID\\[<([0-9A-F]{32})><([0-9A-F]{32})>\\]"));
  const auto identifier = [&] {
    const auto match = id.match(QString::fromLatin1(write(8, 8, 72.0f, nullptr)));
    EXPECT_TRUE(match.hasMatch());
    EXPECT_EQ(match.captured(1), match.captured(2));
    return match.captured(1);
  };
  // The two documents have the same input, so the difference has to come from the writer itself.
  EXPECT_NE(identifier(), identifier());
}

TEST(ImagePdfWriter, AShortWriteSetsTheErrorFlag) {
  const std::unique_ptr<t2p_context> t2p = t2p_init();
  t2p_describe_jpeg(*t2p);
  t2p->tiff_width = t2p->tiff_length = 8;
  std::size_t room = 100;
  ByteSink sink{[&room](const char*, std::size_t count) {
    // The sink takes 100 bytes in all and then nothing more, like a disk that fills up in the
    // middle of the document.
    const std::size_t taken = std::min(room, count);
    room -= taken;
    return taken;
  }};
  // The result is 0 and not the 100 bytes that got through, so a partial document cannot be
  // mistaken for a finished one.
  EXPECT_EQ(t2p_write_pdf_from_buffer(*t2p, sink, QByteArray(500, 'x')), 0u);
  EXPECT_EQ(t2p->t2p_error, 1);
}

}  // namespace
