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

Magick::Blob blobOf(QByteArrayView file) { return Magick::Blob(file.data(), std::size_t(file.size())); }

double toDpi(double value, MagickCore::ResolutionType unit) {
  if (unit == MagickCore::PixelsPerCentimeterResolution) return value * 2.54;
  if (unit == MagickCore::PixelsPerInchResolution) return value;
  return 0.0;
}

}  // namespace

DecodeResult decodeWithMagick(QByteArrayView file, ImageFormat format) {
  initialiseOnce();
  DecodeResult result;
  const std::string magick = format == ImageFormat::gif ? "GIF" : "BMP";
  try {
    Magick::Image image;
    image.magick(magick);
    // The size first: the picture is allocated only when it is allowed.
    image.ping(blobOf(file));
    if (const auto refusal = sizeRefusal(std::int64_t(image.columns()), std::int64_t(image.rows()))) {
      result.status = DecodeResult::damaged;
      result.error = *refusal;
      return result;
    }
    image.read(blobOf(file), Magick::Geometry(), magick);
    DecodedImage decoded;
    decoded.width = int(image.columns());
    decoded.height = int(image.rows());
    decoded.xDpi = toDpi(image.xResolution(), image.resolutionUnits());
    decoded.yDpi = toDpi(image.yResolution(), image.resolutionUnits());
    decoded.pixels = ArgbBitmap(decoded.width, decoded.height);
    image.write(0, 0, image.columns(), image.rows(), "BGRA", Magick::CharPixel, decoded.pixels.pixel(0, 0));
    result.status = DecodeResult::decoded;
    result.image = std::move(decoded);
  } catch (const Magick::Exception& e) {
    result.status = DecodeResult::damaged;
    result.error = QString::fromStdString(e.what());
  }
  return result;
}

MagickProbe probeWithMagick(QByteArrayView file) {
  initialiseOnce();
  MagickProbe probe;
  try {
    Magick::Image image;
    // Warnings (a damaged resource block) leave the picture usable.
    image.quiet(true);
    image.ping(blobOf(file));
    if (sizeRefusal(std::int64_t(image.columns()), std::int64_t(image.rows()))) return probe;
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
