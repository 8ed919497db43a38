// PNG through libpng's simplified reader, straight into blue, green, red,
// alpha (colours not multiplied by alpha). The resolution comes from the
// pHYs chunk, which the simplified reader does not hand over.
#include "convert/image/ImageDecoders.h"

#include <QtEndian>

#include <png.h>

#include <cstring>

namespace image {
namespace {

// What the chunks say besides what the simplified reader hands over: the
// resolution (pHYs) and the bytes of compressed picture data (IDAT).
struct ChunkFacts {
  std::int64_t dataBytes = 0;
  double xDpi = 0.0;
  double yDpi = 0.0;
};

// Walks the chunks; bounded by the file.
ChunkFacts chunkFacts(QByteArrayView file) {
  ChunkFacts facts;
  bool sawData = false;
  qsizetype at = 8;
  while (at + 12 <= file.size()) {
    const quint32 length = qFromBigEndian<quint32>(file.data() + at);
    const QByteArrayView type = file.sliced(at + 4, 4);
    if (length > quint32(file.size() - at - 12) || type == "IEND") break;
    if (type == "IDAT") {
      sawData = true;
      facts.dataBytes += length;
    } else if (type == "pHYs" && length == 9 && !sawData) {
      const char* data = file.data() + at + 8;
      // Unit 1: pixels per metre.
      if (data[8] == 1) {
        facts.xDpi = qFromBigEndian<quint32>(data) * 0.0254;
        facts.yDpi = qFromBigEndian<quint32>(data + 4) * 0.0254;
      }
    }
    at += 12 + qsizetype(length);
  }
  return facts;
}

// The bytes of the picture as stored, without the filter byte of each
// row: the least that the compressed data must unfold to.
std::int64_t storedPictureBytes(QByteArrayView file, std::int64_t width, std::int64_t height) {
  // IHDR is the first chunk: the reader has checked it.
  const int depth = std::uint8_t(file[24]);
  const int colourType = std::uint8_t(file[25]);
  const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
  return width * height * depth * channels / 8;
}

// Deflate unfolds one byte into at most 1032 (a 258-byte match per two bits).
constexpr std::int64_t maxDeflateExpansion = 1032;

}  // namespace

DecodeResult decodePng(QByteArrayView file, const DecodeOptions& options) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, file.data(), std::size_t(file.size()))) {
    return damagedResult(QString::fromLatin1(png.message));
  }
  const ChunkFacts facts = chunkFacts(file);
  auto refusal = sizeRefusal(png.width, png.height, options.maxPixels);
  if (!refusal) {
    refusal = dataRefusal(facts.dataBytes, maxDeflateExpansion, storedPictureBytes(file, png.width, png.height),
                          png.width, png.height);
  }
  if (refusal) {
    png_image_free(&png);
    return damagedResult(*refusal);
  }
  DecodedImage image;
  image.width = int(png.width);
  image.height = int(png.height);
  image.xDpi = facts.xDpi;
  image.yDpi = facts.yDpi;
  if (auto refused = allocatePixels(image, image.width, image.height, options)) {
    png_image_free(&png);
    return std::move(*refused);
  }
  png.format = PNG_FORMAT_BGRA;
  if (!png_image_finish_read(&png, nullptr, image.pixels.pixel(0, 0), 0, nullptr)) {
    DecodeResult result = damagedResult(QString::fromLatin1(png.message));
    png_image_free(&png);
    return result;
  }
  DecodeResult result;
  result.status = DecodeResult::decoded;
  result.image = std::move(image);
  return result;
}

}  // namespace image
