// The image PDF writer: one already encoded JPEG stream becomes a one-page
// PDF that shows the image at its pixel size and resolution, optionally with
// an XMP metadata stream. The layout (object order, dictionaries as lines
// ended by a carriage return, indirect stream lengths, the cross-reference
// table and a trailer with a file identifier) is fixed byte for byte, so
// documents of the same image differ only in their dates and identifier.
//
// A context serves one document on one thread: made by `t2p_init`,
// described, written once, freed with its owner.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace imagepdf {

// Where the document goes: one write operation that returns the bytes it
// wrote. Offsets are the sums of those counts from the header's first byte.
struct ByteSink {
  std::function<std::size_t(const char* bytes, std::size_t count)> write;
};

struct t2p_context {
  // 0 while all is well; 1 after any failure (a short write among them).
  int t2p_error = 0;
  unsigned pdf_majorversion = 1;
  unsigned pdf_minorversion = 1;
  float pdf_defaultxres = 300.0f;
  float pdf_defaultyres = 300.0f;

  // The image, set by the caller after `t2p_describe_jpeg`.
  std::uint32_t tiff_width = 0;
  std::uint32_t tiff_length = 0;
  float tiff_xres = 0.0f;
  float tiff_yres = 0.0f;
  std::uint16_t tiff_bitspersample = 0;
  std::uint16_t tiff_samplesperpixel = 0;

  // Page geometry (`t2p_layout_page`).
  float pdf_xres = 0.0f;
  float pdf_yres = 0.0f;
  float pdf_imagewidth = 0.0f;
  float pdf_imagelength = 0.0f;
  float pdf_mediabox[4] = {};
  float pdf_imagebox[4] = {};
  float pdf_imagematrix[9] = {};

  // Object numbers.
  std::uint32_t pdf_catalog = 0;
  std::uint32_t pdf_metadata = 0;  // 0: no metadata stream
  std::uint32_t pdf_info = 0;
  std::uint32_t pdf_pages = 0;

  // The XMP packet (UTF-8) or none: a present empty packet still gives a
  // metadata stream. Owned by the caller until the document is written.
  const QByteArray* pdf_xmp = nullptr;

  QByteArray pdf_datetime;  // "D:" and fourteen digits, made once
  QByteArray pdf_fileid;    // 32 upper-case hexadecimal digits

  std::vector<std::uint64_t> pdf_xrefoffsets;  // by object number - 1
  std::uint64_t pdf_startxref = 0;
  std::uint32_t pdf_xrefcount = 0;
};

// A new context: version 1.1, default resolutions 300 x 300.
std::unique_ptr<t2p_context> t2p_init();
// Describes a JPEG passed through unchanged (8-bit YCbCr, 3 samples, RGB
// colour space, DCT-encoded) and raises the version to 1.4.
void t2p_describe_jpeg(t2p_context& t2p);
// Lays out the page and writes the whole document; returns the bytes
// written, 0 when the error flag was set before or during writing. The
// sink's write operation is then replaced by one that writes nothing.
std::uint64_t t2p_write_pdf_from_buffer(t2p_context& t2p, ByteSink& output, const QByteArray& jpeg);

// The page geometry of the described image (used by the write).
void t2p_layout_page(t2p_context& t2p);

// The file identifier: an MD5 of the image, the metadata, the date and the
// moment of writing, so no two documents share one.
QByteArray t2p_file_identifier(const t2p_context& t2p, const QByteArray& jpeg);

}  // namespace imagepdf
