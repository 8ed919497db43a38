/*
 * Writes a one-page PDF around a finished JPEG, front to back, without ever seeking in the output.
 * t2p_write_pdf_from_buffer hands out the object numbers first, so objects can refer to later
 * ones; DocumentWriter then sends each piece to the sink and notes in the context where each
 * object starts. writeXref and writeTrailer turn those notes into the table and the closing
 * pointer, so they must come last. Failed writes do not throw: they set t2p_error, which decides
 * the result at the end.
 */
#include "convert/types/ImagePdfWriter.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace imagepdf {
namespace {

// A document has at most nine objects. objectStart indexes this table without a check, so a layout
// with more than 100 would need more slots.
constexpr std::size_t offsetSlots = 100;
// The page's resources, the content stream and the image object all build the name "/Im1" from
// this, and they have to agree.
constexpr unsigned imageNumber = 1;
constexpr float pointsPerInch = 72.0f;

// Everything but the image goes out as small texts; the counts the sink
// returns are the offsets.
class DocumentWriter {
 public:
  DocumentWriter(t2p_context& t2p, ByteSink& output) : t2p_(t2p), output_(output) {}

  std::uint64_t written() const { return written_; }

  // Texts as they are, whole numbers in decimal ("%lu"), in order.
  template <class... Parts>
  void put(const Parts&... parts) {
    (putOne(parts), ...);
  }
  // "%.4f" without the locale's decimal separator.
  void coordinate(float value) {
    // The longest finite float takes 45 characters in this form, so the conversion cannot run out
    // of room and its error code is not read.
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4).ptr;
    bytes(buffer, std::size_t(end - buffer));
  }
  void literalString(const QByteArray& value) {
    put("(");
    for (const char c : value) {
      // Brackets and backslashes would end or alter a PDF string, so "a(b" is written as "(a\(b)".
      if (c == '(' || c == ')' || c == '\\') put("\\");
      bytes(&c, 1);
    }
    put(")");
  }

  // Records the object's offset and writes its first line.
  void objectStart(std::uint32_t number) {
    // Must run before any byte of the object goes out, as `written_` is taken as its offset.
    // Numbers start at 1, and each must be started exactly once, without gaps, because writeXref
    // lists the first `pdf_xrefcount` slots.
    t2p_.pdf_xrefoffsets[number - 1] = written_;
    ++t2p_.pdf_xrefcount;
    put(number, " 0 obj\r");
  }
  void objectEnd() { put("endobj\r"); }
  void lengthObject(std::uint32_t number, std::uint64_t length) {
    objectStart(number);
    put(length, "\r");
    objectEnd();
  }
  // The data of a stream object whose dictionary is written; returns its length.
  std::uint64_t stream(const QByteArray& data) {
    // PDF does not allow a carriage return alone after "stream", hence the line feed. The return
    // before "endstream" is outside the counted length. This also ends the object, so callers must
    // not call objectEnd again.
    put("stream\r\n");
    const std::uint64_t before = written_;
    put(data);
    const std::uint64_t length = written_ - before;
    put("\rendstream\r");
    objectEnd();
    return length;
  }

 private:
  void bytes(const char* data, std::size_t count) {
    if (count == 0) return;
    const std::size_t done = output_.write(data, count);
    // A sink that takes less than it was given has failed: the document
    // would be cut short or its offsets wrong.
    if (done != count) t2p_.t2p_error = 1;
    // After a short write only the accepted bytes are counted and later pieces are still sent; the
    // error flag is what marks the document as unusable.
    written_ += done;
  }
  void putOne(const char* text) { bytes(text, std::strlen(text)); }
  void putOne(const QByteArray& data) { bytes(data.constData(), std::size_t(data.size())); }
  // Accepts unsigned types only, which is why literal counts are written as `1u`. Twenty digits,
  // the longest 64-bit value, fit the buffer.
  template <class Number, class = std::enable_if_t<std::is_unsigned_v<Number>>>
  void putOne(Number value) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, std::uint64_t(value)).ptr;
    bytes(buffer, std::size_t(end - buffer));
  }

  t2p_context& t2p_;
  ByteSink& output_;
  std::uint64_t written_ = 0;
};

void writeHeader(const t2p_context& t2p, DocumentWriter& out) {
  out.put("%PDF-", t2p.pdf_majorversion & 0xFFu, ".", t2p.pdf_minorversion & 0xFFu, " ");
  // Marks the file as holding 8-bit data.
  out.put(QByteArrayLiteral("\r%\xE2\xE3\xCF\xD3\r\n"));
}

void writeCatalog(const t2p_context& t2p, DocumentWriter& out) {
  out.objectStart(t2p.pdf_catalog);
  out.put("<< \r/Type /Catalog \r/Pages ", t2p.pdf_pages, " 0 R \r");
  if (t2p.pdf_metadata != 0) out.put("/Metadata ", t2p.pdf_metadata, " 0 R \r");
  out.put(">>\r");
  out.objectEnd();
}

void writeMetadata(const t2p_context& t2p, DocumentWriter& out) {
  out.objectStart(t2p.pdf_metadata);
  // The only direct stream length.
  out.put("<<\r/Subtype /XML\r/Type /Metadata\r/Length ", std::uint64_t(t2p.pdf_xmp->size()), "\r>>\r");
  out.stream(*t2p.pdf_xmp);
}

QByteArray pdfDate() {
  // Local time, written without a zone offset.
  return QDateTime::currentDateTime().toString(QStringLiteral("'D:'yyyyMMddHHmmss")).toLatin1();
}

void writeInfo(t2p_context& t2p, DocumentWriter& out) {
  // The date is kept in the context because t2p_file_identifier hashes it later; a date set
  // beforehand is used as it is.
  if (t2p.pdf_datetime.isEmpty()) t2p.pdf_datetime = pdfDate();
  out.objectStart(t2p.pdf_info);
  out.put("<< \r/CreationDate ");
  out.literalString(t2p.pdf_datetime);
  out.put("\r/ModDate ");
  out.literalString(t2p.pdf_datetime);
  out.put("\r/Producer ");
  out.literalString(QByteArrayLiteral("Vandrel"));
  out.put("\r", ">> \r");
  out.objectEnd();
}

void writePages(const t2p_context& t2p, DocumentWriter& out, std::uint32_t page) {
  out.objectStart(t2p.pdf_pages);
  out.put("<< \r/Type /Pages \r/Kids [ ", page, " 0 R ", "] \r/Count ", 1u, " \r>> \r");
  out.objectEnd();
}

void writePage(const t2p_context& t2p, DocumentWriter& out, std::uint32_t page) {
  out.objectStart(page);
  out.put("<<\r/Type /Page \r/Parent ", t2p.pdf_pages, " 0 R \r", "/MediaBox [");
  for (int i = 0; i < 4; ++i) {
    if (i > 0) out.put(" ");
    out.coordinate(t2p.pdf_mediabox[i]);
  }
  // Relies on the fixed numbering after the page: contents at page + 1, their length at + 2, the
  // image at + 3, its length at + 4.
  out.put("] \r", "/Contents ", page + 1, " 0 R \r", "/Resources << \r", "/XObject <<\r", "/Im", imageNumber, " ",
          page + 3, " 0 R ", ">>\r", "/ProcSet [ ", "/ImageC ", "]\r>>\r>>\r");
  out.objectEnd();
}

QByteArray contentLine(const t2p_context& t2p) {
  QByteArray line("q  ");
  // The third column of the 3 x 3 matrix is constant, so "cm" takes only the other six entries. A
  // page of 612 x 792 points gives "q  612.0000 0.0000 0.0000 792.0000 0.0000 0.0000 cm /Im1 Do
  // Q".
  for (const int entry : {0, 1, 3, 4, 6, 7}) {
    char buffer[64];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, t2p.pdf_imagematrix[entry], std::chars_format::fixed, 4).ptr;
    line.append(buffer, end - buffer).append(' ');
  }
  return line.append("cm /Im").append(QByteArray::number(imageNumber)).append(" Do Q\r");
}

void writeContents(const t2p_context& t2p, DocumentWriter& out, std::uint32_t page) {
  out.objectStart(page + 1);
  out.put("<< \r", "/Length ", page + 2, " 0 R \r", " >>\r");
  const std::uint64_t length = out.stream(contentLine(t2p));
  // The dictionary already points to this object, so the length can be written after the stream
  // has been counted.
  out.lengthObject(page + 2, length);
}

void writeImage(const t2p_context& t2p, DocumentWriter& out, std::uint32_t page, const QByteArray& jpeg) {
  out.objectStart(page + 3);
  // Size and colour space come from the context and this text, not from the JPEG, so the caller's
  // width and height must match the data and the data must have three components.
  out.put("<< \r", "/Length ", page + 4, " 0 R \r", "/Type /XObject \r/Subtype /Image \r/Name /Im", imageNumber,
          "\r/Width ", t2p.tiff_width, "\r/Height ", t2p.tiff_length, "\r/BitsPerComponent ", t2p.tiff_bitspersample,
          "\r/ColorSpace ", "/DeviceRGB \r", "/Filter /DCTDecode ", " >>\r");
  // The caller's bytes in one write; the length is what the sink took.
  const std::uint64_t length = out.stream(jpeg);
  out.lengthObject(page + 4, length);
}

void writeXref(t2p_context& t2p, DocumentWriter& out) {
  // Has to be taken before "xref" is written, as the trailer points readers to that word.
  t2p.pdf_startxref = out.written();
  // The count includes entry 0, the head of the free list, which has no object.
  out.put("xref\r0 ", t2p.pdf_xrefcount + 1u, " \r0000000000 65535 f\r\n");
  for (std::uint32_t i = 0; i < t2p.pdf_xrefcount; ++i) {
    char entry[24];
    // Each entry must be exactly 20 bytes, since readers find entries by multiplying. The catalog,
    // after the 17-byte header of version 1.4, gives "0000000017 00000 n" and the line end.
    std::snprintf(entry, sizeof entry, "%.10llu 00000 n\r\n", static_cast<unsigned long long>(t2p.pdf_xrefoffsets[i]));
    out.put(entry);
  }
}

void writeTrailer(t2p_context& t2p, DocumentWriter& out, const QByteArray& jpeg) {
  // Needs the date that writeInfo has set. A new document carries the same identifier in both
  // places of "/ID".
  t2p.pdf_fileid = t2p_file_identifier(t2p, jpeg);
  out.put("trailer\r<<\r/Size ", t2p.pdf_xrefcount + 1u, "\r/Root ", t2p.pdf_catalog, " 0 R \r/Info ", t2p.pdf_info,
          " 0 R \r/ID[<", t2p.pdf_fileid, "><", t2p.pdf_fileid, ">]\r>>\rstartxref\r", t2p.pdf_startxref,
          "\r%%EOF\r");
}

}  // namespace

std::unique_ptr<t2p_context> t2p_init() {
  auto t2p = std::make_unique<t2p_context>();
  t2p->pdf_majorversion = 1;
  t2p->pdf_minorversion = 1;
  t2p->pdf_defaultxres = 300.0f;
  t2p->pdf_defaultyres = 300.0f;
  return t2p;
}

void t2p_describe_jpeg(t2p_context& t2p) {
  t2p.tiff_bitspersample = 8;
  t2p.tiff_samplesperpixel = 3;
  // Metadata streams came with PDF 1.4, so the version from t2p_init would be too low for a
  // document with XMP.
  t2p.pdf_minorversion = 4;
}

void t2p_layout_page(t2p_context& t2p) {
  // A resolution of zero would divide by zero below, so each axis falls back to its default on its
  // own. An image of 2550 x 3300 pixels at 300 dpi becomes a page of 612 x 792 points.
  t2p.pdf_xres = t2p.tiff_xres != 0.0f ? t2p.tiff_xres : t2p.pdf_defaultxres;
  t2p.pdf_yres = t2p.tiff_yres != 0.0f ? t2p.tiff_yres : t2p.pdf_defaultyres;
  t2p.pdf_imagewidth = float(t2p.tiff_width) * pointsPerInch / t2p.pdf_xres;
  t2p.pdf_imagelength = float(t2p.tiff_length) * pointsPerInch / t2p.pdf_yres;
  const float box[4] = {0.0f, 0.0f, t2p.pdf_imagewidth, t2p.pdf_imagelength};
  std::copy(box, box + 4, t2p.pdf_mediabox);
  std::copy(box, box + 4, t2p.pdf_imagebox);
  // PDF draws an image in a unit square; this matrix stretches it to the full page with its corner
  // at the origin.
  const float matrix[9] = {t2p.pdf_imagewidth, 0.0f, 0.0f, 0.0f, t2p.pdf_imagelength, 0.0f,
                           t2p.pdf_imagebox[0], t2p.pdf_imagebox[1], 1.0f};
  std::copy(matrix, matrix + 9, t2p.pdf_imagematrix);
}

QByteArray t2p_file_identifier(const t2p_context& t2p, const QByteArray& jpeg) {
  QCryptographicHash hash(QCryptographicHash::Md5);
  hash.addData(jpeg);
  if (t2p.pdf_xmp) hash.addData(*t2p.pdf_xmp);
  hash.addData(t2p.pdf_datetime);
  // The moment to the nanosecond and a count of this process's documents:
  // two documents of the same image written in the same second still differ.
  static std::atomic<std::uint64_t> documents{0};
  // The counter is atomic because contexts on different threads share it.
  const std::int64_t moments[2] = {std::chrono::system_clock::now().time_since_epoch().count(),
                                   std::int64_t(documents.fetch_add(1))};
  hash.addData(QByteArrayView(reinterpret_cast<const char*>(moments), sizeof moments));
  return hash.result().toHex().toUpper();
}

std::uint64_t t2p_write_pdf_from_buffer(t2p_context& t2p, ByteSink& output, const QByteArray& jpeg) {
  t2p_layout_page(t2p);
  if (t2p.t2p_error != 0) return 0;
  t2p.pdf_xrefoffsets.assign(offsetSlots, 0);
  t2p.pdf_xrefcount = 0;
  // With XMP the catalog is 1, metadata 2, info 3, pages 4 and the page 5, with 6 to 9 for
  // contents and image; without XMP everything after the catalog moves down by one. The objects
  // are written below in this order.
  std::uint32_t next = 1;
  t2p.pdf_catalog = next++;
  t2p.pdf_metadata = t2p.pdf_xmp ? next++ : 0;
  t2p.pdf_info = next++;
  t2p.pdf_pages = next++;
  const std::uint32_t page = next;

  DocumentWriter out(t2p, output);
  writeHeader(t2p, out);
  writeCatalog(t2p, out);
  if (t2p.pdf_metadata != 0) writeMetadata(t2p, out);
  writeInfo(t2p, out);
  writePages(t2p, out, page);
  writePage(t2p, out, page);
  writeContents(t2p, out, page);
  writeImage(t2p, out, page, jpeg);
  writeXref(t2p, out);
  writeTrailer(t2p, out, jpeg);
  // Closing the sink afterwards must add nothing to the document.
  output.write = [](const char*, std::size_t count) { return count; };
  // Zero does not mean that nothing reached the sink: after a failure the caller has to discard
  // what it received.
  return t2p.t2p_error != 0 ? 0 : out.written();
}

}  // namespace imagepdf
