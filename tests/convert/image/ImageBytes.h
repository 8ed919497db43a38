// Building blocks of the image tests' byte strings: big- and little-endian
// numbers, the chunks of Maya IFF files and PNGs, JPEG segments.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <initializer_list>

#include <zlib.h>

namespace imagetest {

inline QByteArray bytesOf(std::initializer_list<std::uint8_t> values) {
  QByteArray out;
  for (const std::uint8_t v : values) out += char(v);
  return out;
}

inline QByteArray be16(std::uint16_t v) { return bytesOf({std::uint8_t(v >> 8), std::uint8_t(v)}); }
inline QByteArray be32(std::uint32_t v) { return be16(std::uint16_t(v >> 16)) + be16(std::uint16_t(v)); }
inline QByteArray le16(std::uint16_t v) { return bytesOf({std::uint8_t(v), std::uint8_t(v >> 8)}); }
inline QByteArray le32(std::uint32_t v) { return le16(std::uint16_t(v)) + le16(std::uint16_t(v >> 16)); }

// A chunk padded to 4 bytes.
inline QByteArray iffChunk(const char* tag, const QByteArray& body) {
  QByteArray out = QByteArray(tag, 4) + be32(std::uint32_t(body.size())) + body;
  while (out.size() % 4) out += '\0';
  return out;
}

inline QByteArray iffGroup(const char* type, const QByteArray& body) {
  return QByteArray("FOR4", 4) + be32(std::uint32_t(body.size() + 4)) + QByteArray(type, 4) + body;
}

inline QByteArray iffHeader(std::uint32_t width, std::uint32_t height, std::uint32_t flags, std::uint16_t tiles,
                            std::uint32_t compression) {
  return iffChunk("TBHD", be32(width) + be32(height) + be16(1) + be16(1) + be32(flags) + be16(0) + be16(tiles) +
                              be32(compression));
}

inline QByteArray iffTile(const char* tag, std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
                          const QByteArray& data) {
  return iffChunk(tag, be16(x1) + be16(y1) + be16(x2) + be16(y2) + data);
}

inline QByteArray iffFile(const QByteArray& header, const QByteArray& tiles, const QByteArray& before = {}) {
  return iffGroup("CIMG", before + header + iffGroup("TBMP", tiles));
}

}  // namespace imagetest

namespace imagetest {

// A JPEG file's header: start of image, the segments, start of scan.
inline QByteArray jpegSegment(std::uint8_t marker, const QByteArray& data) {
  return bytesOf({0xFF, marker}) + be16(std::uint16_t(data.size() + 2)) + data;
}

inline QByteArray jpegFile(const QByteArray& segments) {
  return QByteArray("\xFF\xD8", 2) + segments + jpegSegment(0xDA, QByteArray(10, '\0')) + QByteArray("\xFF\xD9", 2);
}

inline QByteArray iptcDataset(std::uint8_t record, std::uint8_t dataset, const QByteArray& value) {
  return bytesOf({0x1C, record, dataset}) + be16(std::uint16_t(value.size())) + value;
}

// Photoshop's segment with the IPTC resource (its name padded to an even length).
inline QByteArray photoshopSegment(const QByteArray& datasets, const QByteArray& resourceName = {}) {
  QByteArray name = char(resourceName.size()) + resourceName;
  if (name.size() % 2) name += '\0';
  QByteArray data = QByteArray("Photoshop 3.0", 14) + "8BIM" + be16(0x0404) + name + be32(std::uint32_t(datasets.size())) + datasets;
  return jpegSegment(0xED, data);
}

}  // namespace imagetest

namespace imagetest {

inline QByteArray pngChunk(const char* type, const QByteArray& data) {
  const QByteArray typed = QByteArray(type, 4) + data;
  return be32(std::uint32_t(data.size())) + typed +
         be32(std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))));
}

// A grey PNG of `depth` bits a pixel (1 or 8), `width` x `height` pixels,
// black in its first `blackRows` rows and white below, at `dotsPerInch`
// when above 0 (pHYs). Its rows are deflated one at a time: a one-bit
// 16384 x 16384 picture, whose 32-bit pixels take a gigabyte, is a few
// dozen kilobytes, and the test never holds the rows whole.
inline QByteArray stripedGreyPng(int width, int height, int depth, int dotsPerInch = 0, int blackRows = 0) {
  // Grey, deflate, no filter, not interlaced.
  const QByteArray header =
      be32(std::uint32_t(width)) + be32(std::uint32_t(height)) + bytesOf({std::uint8_t(depth), 0, 0, 0, 0});
  const qsizetype rowBytes = 1 + (qsizetype(width) * depth + 7) / 8;
  QByteArray white(rowBytes, char(0xFF));
  QByteArray black(rowBytes, '\0');
  white[0] = 0;
  z_stream stream{};
  deflateInit(&stream, 9);
  QByteArray packed;
  char buffer[1 << 16];
  const auto pump = [&](QByteArray& row, int flush) {
    stream.next_in = reinterpret_cast<Bytef*>(row.data());
    stream.avail_in = uInt(row.size());
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof buffer;
      deflate(&stream, flush);
      packed.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
    } while (stream.avail_out == 0);
  };
  for (int y = 0; y < height; ++y) pump(y < blackRows ? black : white, Z_NO_FLUSH);
  QByteArray none;
  pump(none, Z_FINISH);
  deflateEnd(&stream);
  QByteArray resolution;
  if (dotsPerInch > 0) {
    const auto perMetre = std::uint32_t(dotsPerInch / 0.0254 + 0.5);
    resolution = pngChunk("pHYs", be32(perMetre) + be32(perMetre) + bytesOf({1}));
  }
  return QByteArray("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", header) + resolution + pngChunk("IDAT", packed) +
         pngChunk("IEND", {});
}

// A white one-bit grey PNG.
inline QByteArray blankOneBitPng(int width, int height, int dotsPerInch = 0) {
  return stripedGreyPng(width, height, 1, dotsPerInch);
}

}  // namespace imagetest
