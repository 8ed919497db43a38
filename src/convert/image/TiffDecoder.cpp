// TIFF through libtiff's RGBA reader (every photometric it knows, CMYK
// without colour management), from memory, with its messages kept per
// file instead of going to the process-wide handlers. One-bit and 8-bit
// grey strips go row by row into grey for a caller that keeps grey
// pictures.
#include "convert/image/ImageDecoders.h"
#include "platform/Owned.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace image {
namespace {

struct MemorySource {
  QByteArrayView file;
  toff_t position = 0;
  QString error;
};

tmsize_t readBytes(thandle_t handle, void* buffer, tmsize_t size) {
  auto* source = static_cast<MemorySource*>(handle);
  const toff_t length = toff_t(source->file.size());
  if (size <= 0 || source->position >= length) return 0;
  const tmsize_t count = tmsize_t(std::min<toff_t>(toff_t(size), length - source->position));
  std::memcpy(buffer, source->file.data() + source->position, std::size_t(count));
  source->position += toff_t(count);
  return count;
}

tmsize_t writeNothing(thandle_t, void*, tmsize_t) { return 0; }

toff_t seekTo(thandle_t handle, toff_t offset, int whence) {
  auto* source = static_cast<MemorySource*>(handle);
  const toff_t base = whence == SEEK_CUR ? source->position : whence == SEEK_END ? toff_t(source->file.size()) : 0;
  source->position = base + offset;
  return source->position;
}

int closeNothing(thandle_t) { return 0; }
toff_t sizeOf(thandle_t handle) { return toff_t(static_cast<MemorySource*>(handle)->file.size()); }
int mapNothing(thandle_t, void**, toff_t*) { return 0; }
void unmapNothing(thandle_t, void*, toff_t) {}

int keepError(TIFF*, void* data, const char* module, const char* format, va_list arguments) {
  auto* source = static_cast<MemorySource*>(data);
  if (!source->error.isEmpty()) return 1;
  char text[512];
  std::vsnprintf(text, sizeof text, format, arguments);
  source->error = QStringLiteral("%1: %2").arg(QString::fromLatin1(module ? module : "TIFF"), QString::fromLatin1(text));
  return 1;
}

int ignoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }


// A resolution without a unit is the one the image was given, per inch: tools
// write it so when told a density without units (ImageMagick's -density).
double toDpi(float value, std::uint16_t unit) {
  return unit == RESUNIT_CENTIMETER ? value * 2.54 : value;
}

// The most picture bytes one byte of coded data unfolds to, by the
// compression; 0 where no useful bound is known (fax codes, LZMA, ZSTD).
std::int64_t maxExpansion(std::uint16_t compression) {
  switch (compression) {
    case COMPRESSION_NONE:
      return 1;
    case COMPRESSION_PACKBITS:
      return 64;  // two bytes repeat one 128 times
    case COMPRESSION_LZW:
      return 4096;  // a full table of ever longer strings: about 1300
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
      return 1032;  // a 258-byte match per two bits
    case COMPRESSION_JPEG:
      return 2048;  // at least a bit per 8 x 8 block: about 1400 at 4:1 subsampling
    default:
      return 0;
  }
}

// The coded bytes the strips or tiles hold inside the file, never counted
// past the file's own size (strips that share their data do not make more).
std::int64_t codedBytes(TIFF* tiff, std::int64_t fileSize) {
  std::int64_t total = 0;
  const std::uint32_t count = TIFFNumberOfStrips(tiff);
  for (std::uint32_t strile = 0; strile < count && total < fileSize; ++strile) {
    const std::uint64_t offset = TIFFGetStrileOffset(tiff, strile);
    const std::uint64_t bytes = TIFFGetStrileByteCount(tiff, strile);
    if (offset < std::uint64_t(fileSize)) total += std::int64_t(std::min<std::uint64_t>(bytes, fileSize - offset));
  }
  return std::min(total, fileSize);
}

std::optional<QString> codedDataRefusal(TIFF* tiff, std::int64_t fileSize, std::int64_t width, std::int64_t height) {
  std::uint16_t compression = COMPRESSION_NONE, samples = 1, bits = 1;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  const std::int64_t expansion = maxExpansion(compression);
  if (expansion == 0) return std::nullopt;
  const std::int64_t pictureBytes = width * height * samples * bits / 8;
  return dataRefusal(codedBytes(tiff, fileSize), expansion, pictureBytes, width, height);
}

// The bits a pixel of a grey picture without alpha in strips, from the
// top, which a caller keeping grey pictures takes in its own depth; 0 for
// any other.
int greyBits(TIFF* tiff, const DecodeOptions& options) {
  std::uint16_t samples = 1, bits = 1, photometric = 0, orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
  if (!options.keepGrey || samples != 1 || (bits != 1 && bits != 8) || TIFFIsTiled(tiff) ||
      orientation != ORIENTATION_TOPLEFT || TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) != 1 ||
      (photometric != PHOTOMETRIC_MINISBLACK && photometric != PHOTOMETRIC_MINISWHITE)) {
    return 0;
  }
  return bits;
}

// The rows as stored, white 0 turned to black 0; false when the data is damaged.
bool readGreyRows(TIFF* tiff, GreyBitmap& grey) {
  std::uint16_t photometric = 0;
  TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
  for (int y = 0; y < grey.height(); ++y) {
    std::uint8_t* row = grey.row(y);
    if (TIFFReadScanline(tiff, row, std::uint32_t(y), 0) != 1) return false;
    if (photometric == PHOTOMETRIC_MINISWHITE) {
      for (std::size_t i = 0; i < grey.rowBytes(); ++i) row[i] = std::uint8_t(~row[i]);
    }
  }
  return true;
}

// The alpha of an 8-bit CMYK picture with an extra sample (image editors
// write CMYK with transparency so), which libtiff's RGBA reader leaves
// opaque: read from the stored rows into the pixels' alpha bytes. Only
// strips of interleaved samples from the top are read; other layouts stay
// opaque. False when the data is damaged.
bool readCmykAlpha(TIFF* tiff, ArgbBitmap& pixels) {
  std::uint16_t samples = 1, bits = 1, planar = PLANARCONFIG_CONTIG, orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
  if (samples < 5 || bits != 8 || planar != PLANARCONFIG_CONTIG || TIFFIsTiled(tiff) ||
      orientation != ORIENTATION_TOPLEFT) {
    return true;
  }
  const tmsize_t rowBytes = TIFFScanlineSize(tiff);
  const tmsize_t stripBytes = TIFFStripSize(tiff);
  std::uint32_t rowsPerStrip = 0;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  if (rowBytes < tmsize_t(pixels.width()) * samples || rowsPerStrip == 0 || stripBytes < rowBytes) return false;
  // Whole strips, each decoded on its own: the RGBA reader left the codec
  // at the end of the picture.
  std::vector<std::uint8_t> strip(std::size_t(stripBytes), 0);
  for (int top = 0; top < pixels.height(); top += int(std::min<std::uint32_t>(rowsPerStrip, 1u << 30))) {
    const tmsize_t read = TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, std::uint32_t(top), 0), strip.data(), stripBytes);
    if (read < 0) return false;
    const int rows = std::min(int(read / rowBytes), pixels.height() - top);
    for (int y = 0; y < rows; ++y) {
      const std::uint8_t* row = strip.data() + std::size_t(y) * std::size_t(rowBytes);
      for (int x = 0; x < pixels.width(); ++x) pixels.pixel(x, top + y)[3] = row[std::size_t(x) * samples + 4];
    }
  }
  return true;
}

}  // namespace

DecodeResult decodeTiff(QByteArrayView file, const DecodeOptions& decodeOptions) {
  DecodeResult result;
  MemorySource source{file, 0, {}};
  const Owned<TIFFOpenOptions, TIFFOpenOptionsFree> options(TIFFOpenOptionsAlloc());
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keepError, &source);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), ignoreWarning, &source);
  // One strip or tile buffer never needs more than the largest picture.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(decodeOptions.maxPixels) * 4);
  const Owned<TIFF, TIFFClose> tiff(TIFFClientOpenExt("image", "rm", &source, readBytes, writeNothing, seekTo,
                                                                 closeNothing, sizeOf, mapNothing, unmapNothing,
                                                                 options.get()));
  const auto damaged = [](QString why) {
    return damagedResult(why.isEmpty() ? QStringLiteral("the TIFF file cannot be read") : std::move(why));
  };
  if (!tiff) return damaged(source.error);
  std::uint32_t width = 0, height = 0;
  TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
  if (const auto refusal = sizeRefusal(width, height, decodeOptions.maxPixels)) return damaged(*refusal);
  if (const auto refusal = codedDataRefusal(tiff.get(), file.size(), width, height)) return damaged(*refusal);
  // A variant the RGBA reader has no way for (16-bit CMYK, some YCbCr
  // layouts) is not damaged: the other ways of reading may take it.
  char message[1024] = {};
  TIFFRGBAImage reader{};
  if (!TIFFRGBAImageOK(tiff.get(), message) || !TIFFRGBAImageBegin(&reader, tiff.get(), 1, message)) {
    result.status = DecodeResult::notDecodable;
    result.error = QString::fromLatin1(message);
    return result;
  }
  const Owned<TIFFRGBAImage, TIFFRGBAImageEnd> ending(&reader);
  DecodedImage image;
  image.width = int(width);
  image.height = int(height);
  std::uint16_t photometric = 0, unit = RESUNIT_INCH, extraCount = 0;
  std::uint16_t* extraTypes = nullptr;
  TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric);
  image.cmyk = photometric == PHOTOMETRIC_SEPARATED;
  image.premultiplied = TIFFGetField(tiff.get(), TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes) == 1 && extraCount > 0;
  float xResolution = 0.0f, yResolution = 0.0f;
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
  if (TIFFGetField(tiff.get(), TIFFTAG_XRESOLUTION, &xResolution) == 1) image.xDpi = toDpi(xResolution, unit);
  if (TIFFGetField(tiff.get(), TIFFTAG_YRESOLUTION, &yResolution) == 1) image.yDpi = toDpi(yResolution, unit);
  if (const int bits = greyBits(tiff.get(), decodeOptions)) {
    if (auto refused = allocateGrey(image, image.width, image.height, bits, decodeOptions)) return std::move(*refused);
    if (!readGreyRows(tiff.get(), image.grey)) return damaged(source.error);
    result.status = DecodeResult::decoded;
    result.image = std::move(image);
    return result;
  }
  if (auto refused = allocatePixels(image, image.width, image.height, decodeOptions)) return std::move(*refused);
  auto* raster = reinterpret_cast<std::uint32_t*>(image.pixels.pixel(0, 0));
  reader.req_orientation = ORIENTATION_TOPLEFT;
  if (!TIFFRGBAImageGet(&reader, raster, width, height)) return damaged(source.error);
  // libtiff's pixels are red, green, blue, alpha in memory.
  std::uint8_t* bytes = image.pixels.pixel(0, 0);
  const std::size_t count = std::size_t(width) * height;
  for (std::size_t i = 0; i < count; ++i, bytes += 4) std::swap(bytes[0], bytes[2]);
  if (image.cmyk && image.premultiplied) {
    // The colours came from the inks alone: the alpha is laid over them as it is.
    image.premultiplied = false;
    if (!readCmykAlpha(tiff.get(), image.pixels)) return damaged(source.error);
  }
  result.status = DecodeResult::decoded;
  result.image = std::move(image);
  return result;
}

}  // namespace image
