// PNG through libpng's simplified reader, straight into blue, green, red,
// alpha (colours not multiplied by alpha), or into grey for a caller that
// keeps grey pictures; one-bit grey through libpng's row reader, which can
// hand the rows over as they are stored. The resolution comes from the
// pHYs chunk, which the simplified reader does not hand over.
#include "convert/image/ImageDecoders.h"

#include <QtEndian>

#include <png.h>

#include <csetjmp>
#include <cstdio>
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

struct MemoryReader {
  QByteArrayView file;
  qsizetype at = 0;
};

void readFromMemory(png_structp png, png_bytep out, std::size_t size) {
  auto* source = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (size > std::size_t(source->file.size() - source->at)) png_error(png, "Not enough image data");
  std::memcpy(out, source->file.data() + source->at, size);
  source->at += qsizetype(size);
}

constexpr std::size_t messageBytes = 256;

// The message goes to the caller's buffer (`messageBytes`), not to standard error.
[[noreturn]] void keepMessage(png_structp png, png_const_charp message) {
  auto* text = static_cast<char*>(png_get_error_ptr(png));
  std::snprintf(text, messageBytes, "%s", message);
  png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// The picture's one-bit rows as stored (no colour map, no transparency:
// the caller has checked) into `grey`; the reason when the file is damaged.
std::optional<QString> readOneBitRows(QByteArrayView file, GreyBitmap& grey) {
  MemoryReader source{file};
  char message[messageBytes] = "the PNG file cannot be read";
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, message, keepMessage, ignoreWarning);
  if (!png) return QString::fromLatin1(message);
  png_infop info = png_create_info_struct(png);
  // Nothing with a destructor is made past this point: libpng's errors jump back here.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return QString::fromLatin1(message);
  }
  png_set_read_fn(png, &source, readFromMemory);
  png_read_info(png, info);
  // Row by row (no table of row pointers: a picture one pixel wide may
  // have hundreds of millions of rows); an interlaced one pass by pass
  // over the rows already read.
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < grey.height(); ++y) png_read_row(png, grey.row(y), nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return std::nullopt;
}

// A grey picture without alpha, which a caller keeping grey pictures takes
// in its own depth: one bit, or eight.
int greyBits(const png_image& png, QByteArrayView file, const DecodeOptions& options) {
  if (!options.keepGrey || (png.format & (PNG_FORMAT_FLAG_COLOR | PNG_FORMAT_FLAG_ALPHA)) != 0) return 0;
  return std::uint8_t(file[24]) == 1 ? 1 : 8;
}

DecodeResult decodedResult(DecodedImage image) {
  DecodeResult result;
  result.status = DecodeResult::decoded;
  result.image = std::move(image);
  return result;
}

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
  const int bits = greyBits(png, file, options);
  if (auto refused = bits ? allocateGrey(image, image.width, image.height, bits, options)
                          : allocatePixels(image, image.width, image.height, options)) {
    png_image_free(&png);
    return std::move(*refused);
  }
  if (bits == 1) {
    png_image_free(&png);
    if (const auto damaged = readOneBitRows(file, image.grey)) return damagedResult(*damaged);
    return decodedResult(std::move(image));
  }
  png.format = bits ? PNG_FORMAT_GRAY : PNG_FORMAT_BGRA;
  if (!png_image_finish_read(&png, nullptr, bits ? image.grey.row(0) : image.pixels.pixel(0, 0), 0, nullptr)) {
    DecodeResult result = damagedResult(QString::fromLatin1(png.message));
    png_image_free(&png);
    return result;
  }
  return decodedResult(std::move(image));
}

}  // namespace image
