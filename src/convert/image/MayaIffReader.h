// Reads image files rendered by Maya (".iff"): a big-endian chunk format with
// 4-byte alignment, a group of type "CIMG" with the header chunk "TBHD" and a
// group of type "TBMP" of tiles ("RGBA" colour, "ZBUF" depth), raw or with
// one run-length plane per channel.
//
// The reader works over the file's bytes and never reads outside them. It
// refuses pictures of no or more than 65,536 pixels a side, pictures larger
// than the file could describe (`maxExpansion` times its size) and tiles
// outside the picture, so no file makes it allocate more than that.
// Errors are kept as codes: the first one since the last query.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace image {

struct IffImage {
  int width = 0;
  int height = 0;
  // 0, 1 (alpha), 3 (colour) or 4 (colour and alpha).
  int bytesPerPixel = 0;
  // Row y starts at y * width * bytesPerPixel; rows are numbered as the
  // tiles number them, row 0 at the bottom of the picture. A pixel's bytes
  // are red, green, blue (and alpha).
  std::vector<std::uint8_t> pixels;
  // width * height values when the file has a depth buffer, else empty.
  std::vector<std::uint32_t> depth;
};

class MayaIffReader {
 public:
  enum Error {
    noError = 0,
    cannotOpen = 1,
    cannotRead = 2,
    unexpectedTag = 3,
    unknownCompression = 4,
    tagStackCorrupt = 5,
    unexpectedChunk = 6,
  };
  static constexpr int maxSide = 65536;
  // A run of 128 equal bytes costs two bytes of the file.
  static constexpr std::int64_t maxExpansion = 64;
  static constexpr int maxOpenChunks = 32;

  // The picture of the file, or none with the error code set.
  std::unique_ptr<IffImage> load(const QString& path);
  std::unique_ptr<IffImage> read(QByteArrayView file);

  // The first error since the last query; the query clears it.
  int lastError();
  static QString errorText(int code);

 private:
  struct Chunk {
    std::uint32_t tag = 0;
    std::int64_t start = 0;
    std::uint32_t size = 0;
    bool group = false;
    std::uint32_t type = 0;
  };
  class Parse;

  void setError(int code);

  int error_ = noError;
};

}  // namespace image
