#include "convert/types/ImagePdfWriter.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace imagepdf {
namespace {

constexpr std::size_t offsetSlots = 100;
constexpr unsigned imageNumber = 1;
constexpr float pointsPerInch = 72.0f;

// Everything but the image goes out as small texts; the counts the sink
// returns are the offsets.
class DocumentWriter {
 public:
  DocumentWriter(t2p_context& t2p, ByteSink& output) : t2p_(t2p), output_(output) {}

  std::uint64_t written() const { return written_; }

  void bytes(const char* data, std::size_t count) {
    if (count == 0) return;
    const std::size_t done = output_.write(data, count);
    // A sink that takes less than it was given has failed: the document
    // would be cut short or its offsets wrong.
    if (done != count) t2p_.t2p_error = 1;
    written_ += done;
  }
  void text(const char* data) { bytes(data, std::strlen(data)); }
  void text(const QByteArray& data) { bytes(data.constData(), std::size_t(data.size())); }
  void number(std::uint64_t value) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    bytes(buffer, std::size_t(end - buffer));
  }
  // "%.4f" without the locale's decimal separator.
  void coordinate(float value) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4).ptr;
    bytes(buffer, std::size_t(end - buffer));
  }
  void literalString(const QByteArray& value) {
    text("(");
    for (const char c : value) {
      if (c == '(' || c == ')' || c == '\\') text("\\");
      bytes(&c, 1);
    }
    text(")");
  }

  // Records the object's offset and writes its first line.
  void objectStart(std::uint32_t number) {
    t2p_.pdf_xrefoffsets[number - 1] = written_;
    ++t2p_.pdf_xrefcount;
    this->number(number);
    text(" 0 obj\r");
  }
  void objectEnd() { text("endobj\r"); }
  void lengthEntry(std::uint32_t lengthObject) {
    text("/Length ");
    number(lengthObject);
    text(" 0 R \r");
  }
  void streamStart() { text("stream\r\n"); }
  void streamEnd() { text("\rendstream\r"); }

  void lengthObject(std::uint32_t number, std::uint64_t length) {
    objectStart(number);
    this->number(length);
    text("\r");
    objectEnd();
  }

 private:
  t2p_context& t2p_;
  ByteSink& output_;
  std::uint64_t written_ = 0;
};

void writeHeader(const t2p_context& t2p, DocumentWriter& out) {
  out.text("%PDF-");
  out.number(t2p.pdf_majorversion & 0xFF);
  out.text(".");
  out.number(t2p.pdf_minorversion & 0xFF);
  out.text(" ");
  // Marks the file as holding 8-bit data.
  out.bytes("\r%\xE2\xE3\xCF\xD3\r\n", 8);
}

void writeCatalog(const t2p_context& t2p, DocumentWriter& out) {
  out.objectStart(t2p.pdf_catalog);
  out.text("<< \r/Type /Catalog \r/Pages ");
  out.number(t2p.pdf_pages);
  out.text(" 0 R \r");
  if (t2p.pdf_metadata != 0) {
    out.text("/Metadata ");
    out.number(t2p.pdf_metadata);
    out.text(" 0 R \r");
  }
  out.text(">>\r");
  out.objectEnd();
}

void writeMetadata(const t2p_context& t2p, DocumentWriter& out) {
  out.objectStart(t2p.pdf_metadata);
  out.text("<<\r/Subtype /XML\r/Type /Metadata\r/Length ");
  out.number(std::uint64_t(t2p.pdf_xmp->size()));
  out.text("\r>>\r");
  out.streamStart();
  out.text(*t2p.pdf_xmp);
  out.streamEnd();
  out.objectEnd();
}

QByteArray pdfDate() {
  return QDateTime::currentDateTime().toString(QStringLiteral("'D:'yyyyMMddHHmmss")).toLatin1();
}

void writeInfo(t2p_context& t2p, DocumentWriter& out) {
  if (t2p.pdf_datetime.isEmpty()) t2p.pdf_datetime = pdfDate();
  out.objectStart(t2p.pdf_info);
  out.text("<< \r/CreationDate ");
  out.literalString(t2p.pdf_datetime);
  out.text("\r/ModDate ");
  out.literalString(t2p.pdf_datetime);
  out.text("\r/Producer ");
  out.literalString(QByteArrayLiteral("Vandrel"));
  out.text("\r");
  out.text(">> \r");
  out.objectEnd();
}

void writePages(const t2p_context& t2p, DocumentWriter& out, std::uint32_t page) {
  out.objectStart(t2p.pdf_pages);
  out.text("<< \r/Type /Pages \r/Kids [ ");
  out.number(page);
  out.text(" 0 R ");
  out.text("] \r/Count ");
  out.number(1);
  out.text(" \r>> \r");
  out.objectEnd();
}

void writePage(const t2p_context& t2p, DocumentWriter& out, std::uint32_t page) {
  out.objectStart(page);
  out.text("<<\r/Type /Page \r/Parent ");
  out.number(t2p.pdf_pages);
  out.text(" 0 R \r");
  out.text("/MediaBox [");
  for (int i = 0; i < 4; ++i) {
    if (i > 0) out.text(" ");
    out.coordinate(t2p.pdf_mediabox[i]);
  }
  out.text("] \r");
  out.text("/Contents ");
  out.number(page + 1);
  out.text(" 0 R \r");
  out.text("/Resources << \r");
  out.text("/XObject <<\r");
  out.text("/Im");
  out.number(imageNumber);
  out.text(" ");
  out.number(page + 3);
  out.text(" 0 R ");
  out.text(">>\r");
  out.text("/ProcSet [ ");
  out.text("/ImageC ");
  out.text("]\r>>\r>>\r");
  out.objectEnd();
}

QByteArray contentLine(const t2p_context& t2p) {
  QByteArray line;
  const auto coordinate = [&](float value) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4).ptr;
    line.append(buffer, end - buffer);
  };
  line.append("q  ");
  const int entries[6] = {0, 1, 3, 4, 6, 7};
  for (const int entry : entries) {
    coordinate(t2p.pdf_imagematrix[entry]);
    line.append(' ');
  }
  line.append("cm /Im").append(QByteArray::number(imageNumber)).append(" Do Q\r");
  return line;
}

void writeContents(const t2p_context& t2p, DocumentWriter& out, std::uint32_t page) {
  const QByteArray line = contentLine(t2p);
  out.objectStart(page + 1);
  out.text("<< \r");
  out.lengthEntry(page + 2);
  out.text(" >>\r");
  out.streamStart();
  out.text(line);
  out.streamEnd();
  out.objectEnd();
  out.lengthObject(page + 2, std::uint64_t(line.size()));
}

void writeImage(const t2p_context& t2p, DocumentWriter& out, std::uint32_t page, const QByteArray& jpeg) {
  out.objectStart(page + 3);
  out.text("<< \r");
  out.lengthEntry(page + 4);
  out.text("/Type /XObject \r/Subtype /Image \r/Name /Im");
  out.number(imageNumber);
  out.text("\r/Width ");
  out.number(t2p.tiff_width);
  out.text("\r/Height ");
  out.number(t2p.tiff_length);
  out.text("\r/BitsPerComponent ");
  out.number(t2p.tiff_bitspersample);
  out.text("\r/ColorSpace ");
  out.text("/DeviceRGB \r");
  out.text("/Filter /DCTDecode ");
  out.text(" >>\r");
  out.streamStart();
  const std::uint64_t before = out.written();
  out.text(jpeg);
  const std::uint64_t length = out.written() - before;
  out.streamEnd();
  out.objectEnd();
  out.lengthObject(page + 4, length);
}

void writeXref(t2p_context& t2p, DocumentWriter& out) {
  t2p.pdf_startxref = out.written();
  out.text("xref\r0 ");
  out.number(t2p.pdf_xrefcount + 1u);
  out.text(" \r0000000000 65535 f\r\n");
  for (std::uint32_t i = 0; i < t2p.pdf_xrefcount; ++i) {
    char entry[24];
    std::snprintf(entry, sizeof entry, "%.10llu 00000 n\r\n", static_cast<unsigned long long>(t2p.pdf_xrefoffsets[i]));
    out.text(entry);
  }
}

void writeTrailer(t2p_context& t2p, DocumentWriter& out, const QByteArray& jpeg) {
  t2p.pdf_fileid = t2p_file_identifier(t2p, jpeg);
  out.text("trailer\r<<\r/Size ");
  out.number(t2p.pdf_xrefcount + 1u);
  out.text("\r/Root ");
  out.number(t2p.pdf_catalog);
  out.text(" 0 R \r/Info ");
  out.number(t2p.pdf_info);
  out.text(" 0 R \r/ID[<");
  out.text(t2p.pdf_fileid);
  out.text("><");
  out.text(t2p.pdf_fileid);
  out.text(">]\r>>\rstartxref\r");
  out.number(t2p.pdf_startxref);
  out.text("\r%%EOF\r");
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
  t2p.pdf_minorversion = 4;
}

void t2p_layout_page(t2p_context& t2p) {
  t2p.pdf_xres = t2p.tiff_xres != 0.0f ? t2p.tiff_xres : t2p.pdf_defaultxres;
  t2p.pdf_yres = t2p.tiff_yres != 0.0f ? t2p.tiff_yres : t2p.pdf_defaultyres;
  t2p.pdf_imagewidth = float(t2p.tiff_width) * pointsPerInch / t2p.pdf_xres;
  t2p.pdf_imagelength = float(t2p.tiff_length) * pointsPerInch / t2p.pdf_yres;
  const float box[4] = {0.0f, 0.0f, t2p.pdf_imagewidth, t2p.pdf_imagelength};
  std::copy(box, box + 4, t2p.pdf_mediabox);
  std::copy(box, box + 4, t2p.pdf_imagebox);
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
  return t2p.t2p_error != 0 ? 0 : out.written();
}

}  // namespace imagepdf
