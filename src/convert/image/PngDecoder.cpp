// PNG through libpng's simplified reader, straight into blue, green, red,
// alpha (colours not multiplied by alpha). The resolution comes from the
// pHYs chunk, which the simplified reader does not hand over.
#include "convert/image/ImageDecoders.h"

#include <QtEndian>

#include <png.h>

#include <cstring>

namespace image {
namespace {

// Walks the chunks up to the first image data; bounded by the file.
void pngResolution(QByteArrayView file, DecodedImage& image) {
  qsizetype at = 8;
  while (at + 12 <= file.size()) {
    const quint32 length = qFromBigEndian<quint32>(file.data() + at);
    const QByteArrayView type = file.sliced(at + 4, 4);
    if (type == "IDAT" || length > quint32(file.size() - at - 12)) return;
    if (type == "pHYs" && length == 9) {
      const char* data = file.data() + at + 8;
      // Unit 1: pixels per metre.
      if (data[8] == 1) {
        image.xDpi = qFromBigEndian<quint32>(data) * 0.0254;
        image.yDpi = qFromBigEndian<quint32>(data + 4) * 0.0254;
      }
      return;
    }
    at += 12 + qsizetype(length);
  }
}

}  // namespace

DecodeResult decodePng(QByteArrayView file) {
  DecodeResult result;
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, file.data(), std::size_t(file.size()))) {
    result.status = DecodeResult::damaged;
    result.error = QString::fromLatin1(png.message);
    return result;
  }
  if (const auto refusal = sizeRefusal(png.width, png.height)) {
    png_image_free(&png);
    result.status = DecodeResult::damaged;
    result.error = *refusal;
    return result;
  }
  DecodedImage image;
  image.width = int(png.width);
  image.height = int(png.height);
  image.pixels = ArgbBitmap(image.width, image.height);
  png.format = PNG_FORMAT_BGRA;
  if (!png_image_finish_read(&png, nullptr, image.pixels.pixel(0, 0), 0, nullptr)) {
    result.status = DecodeResult::damaged;
    result.error = QString::fromLatin1(png.message);
    png_image_free(&png);
    return result;
  }
  pngResolution(file, image);
  result.status = DecodeResult::decoded;
  result.image = std::move(image);
  return result;
}

}  // namespace image
