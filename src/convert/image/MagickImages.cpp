// The readings that go through ImageMagick's library: BMP and GIF pictures,
// and the probe for clipping paths.
#include "convert/image/ClippingPath.h"
#include "convert/image/ImageDecoders.h"

#include <Magick++.h>

#include <mutex>

namespace image {
namespace {

void initialiseOnce() {
  static std::once_flag once;
  std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
}

// The library's own limit of a picture's pixels (its pixel cache refuses
// more). Its time limit is left alone: it counts from the process's first
// picture, not per picture, and ends the process when it runs out.
void limitPixels(std::int64_t maxPixels) {
  MagickCore::SetMagickResourceLimit(MagickCore::AreaResource, MagickCore::MagickSizeType(maxPixels));
}

Magick::Blob blobOf(QByteArrayView file) { return Magick::Blob(file.data(), std::size_t(file.size())); }

double toDpi(double value, MagickCore::ResolutionType unit) {
  if (unit == MagickCore::PixelsPerCentimeterResolution) return value * 2.54;
  if (unit == MagickCore::PixelsPerInchResolution) return value;
  return 0.0;
}

std::uint32_t littleEndian(QByteArrayView file, qsizetype at, int bytes) {
  if (at + bytes > file.size()) return 0;
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | std::uint8_t(file[at + i]);
  return value;
}

// The least number of bytes the file must hold for its picture, for the
// formats that store every pixel; 0 for the others (run-length coded BMPs
// may end the picture early).
std::int64_t leastDataBytes(QByteArrayView file, ImageFormat format, std::int64_t pixels) {
  // GIF's LZW: at least a byte per 4096 pixels (a full table of ever longer
  // strings gives about 1300).
  if (format == ImageFormat::gif) return pixels / 4096;
  if (format != ImageFormat::bmp) return 0;
  constexpr qsizetype infoHeaderAt = 14;
  const std::uint32_t headerSize = littleEndian(file, infoHeaderAt, 4);
  constexpr std::uint32_t coreHeaderSize = 12, infoHeaderSize = 40;
  if (headerSize == coreHeaderSize) return pixels * littleEndian(file, infoHeaderAt + 10, 2) / 8;
  if (headerSize < infoHeaderSize) return 0;
  const std::uint32_t compression = littleEndian(file, infoHeaderAt + 16, 4);
  constexpr std::uint32_t plain = 0, bitFields = 3, alphaBitFields = 6;
  if (compression != plain && compression != bitFields && compression != alphaBitFields) return 0;
  return pixels * littleEndian(file, infoHeaderAt + 14, 2) / 8;
}

// The pinged size against the pixel limit and against what the file can
// hold (a few hundred bytes cannot declare a frame of millions of pixels).
std::optional<QString> pingRefusal(QByteArrayView file, ImageFormat format, const Magick::Image& pinged,
                                   std::int64_t maxPixels) {
  const std::int64_t width = std::int64_t(pinged.columns()), height = std::int64_t(pinged.rows());
  if (auto refusal = sizeRefusal(width, height, maxPixels)) return refusal;
  return dataRefusal(file.size(), 1, leastDataBytes(file, format, width * height), width, height);
}

}  // namespace

DecodeResult decodeWithMagick(QByteArrayView file, ImageFormat format, const DecodeOptions& options) {
  initialiseOnce();
  limitPixels(options.maxPixels);
  DecodeResult result;
  const std::string magick = format == ImageFormat::gif ? "GIF" : "BMP";
  try {
    Magick::Image image;
    image.magick(magick);
    // The size first: the picture is allocated only when it is allowed.
    image.ping(blobOf(file));
    if (const auto refusal = pingRefusal(file, format, image, options.maxPixels)) {
      result.status = DecodeResult::damaged;
      result.error = *refusal;
      return result;
    }
    // Our copy of the pixels is reserved before the library makes its own.
    DecodedImage decoded;
    decoded.width = int(image.columns());
    decoded.height = int(image.rows());
    if (auto refused = allocatePixels(decoded, decoded.width, decoded.height, options)) return std::move(*refused);
    image.read(blobOf(file), Magick::Geometry(), magick);
    if (int(image.columns()) != decoded.width || int(image.rows()) != decoded.height) {
      return damagedResult(QStringLiteral("the picture's size changed between reading its header and its pixels"));
    }
    decoded.xDpi = toDpi(image.xResolution(), image.resolutionUnits());
    decoded.yDpi = toDpi(image.yResolution(), image.resolutionUnits());
    image.write(0, 0, image.columns(), image.rows(), "BGRA", Magick::CharPixel, decoded.pixels.pixel(0, 0));
    result.status = DecodeResult::decoded;
    result.image = std::move(decoded);
  } catch (const Magick::Exception& e) {
    result.status = DecodeResult::damaged;
    result.error = QString::fromStdString(e.what());
  }
  return result;
}

MagickProbe probeWithMagick(QByteArrayView file, std::int64_t maxPixels) {
  initialiseOnce();
  limitPixels(maxPixels);
  MagickProbe probe;
  try {
    Magick::Image image;
    // Warnings (a damaged resource block) leave the picture usable.
    image.quiet(true);
    image.ping(blobOf(file));
    if (pingRefusal(file, imageFormatOf(file), image, maxPixels)) return probe;
    image.read(blobOf(file));
    probe.read = true;
    probe.cmyk = image.colorSpace() == MagickCore::CMYKColorspace;
    probe.alpha = image.matte();
    if (!probe.alpha) probe.clippingPath = QByteArray::fromStdString(image.attribute("8BIM:1999,2998:#1"));
  } catch (const Magick::Exception&) {
    // Not readable here: the reading goes on another way.
  }
  return probe;
}

}  // namespace image
