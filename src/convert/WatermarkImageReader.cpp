#include "convert/WatermarkImageReader.h"

#include <Magick++.h>

#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace {

constexpr unsigned long fileNotFound = 10;
constexpr unsigned long unknownImageFormat = 13;
constexpr unsigned long outOfMemory = 3;
// Larger images would need gigabytes in memory and in every page's output.
constexpr qsizetype maxPixels = 64 * 1024 * 1024;
// The resolution an image without one is taken to have (the screen's, as
// the original image library assumed).
constexpr double defaultDpi = 96;

void initialiseOnce() {
  static std::once_flag once;
  std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
}

double perInch(double value, MagickCore::ResolutionType units) {
  if (value <= 0) return defaultDpi;
  return units == MagickCore::PixelsPerCentimeterResolution ? value * 2.54 : value;
}

}  // namespace

WatermarkImageResult readWatermarkImage(const QString& path) {
  initialiseOnce();
  QFile file(path);
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return {std::nullopt, fileNotFound};
  // Bytes, not the path: the library would read "[...]" or "name:" in a
  // path as a frame selection or a coder.
  const QByteArray bytes = file.readAll();
  Magick::Image image;
  try {
    Magick::Image ping;
    ping.ping(Magick::Blob(bytes.constData(), std::size_t(bytes.size())));
    if (qsizetype(ping.columns()) * qsizetype(ping.rows()) > maxPixels) return {std::nullopt, outOfMemory};
    image.read(Magick::Blob(bytes.constData(), std::size_t(bytes.size())));
  } catch (const Magick::Exception&) {
    return {std::nullopt, unknownImageFormat};
  }
  pdf::WatermarkImage result;
  result.width = int(image.columns());
  result.height = int(image.rows());
  if (result.width < 1 || result.height < 1) return {std::nullopt, unknownImageFormat};
  const auto units = image.resolutionUnits();
  result.xDpi = perInch(image.xResolution(), units);
  result.yDpi = perInch(image.yResolution(), units);
  const qsizetype pixels = qsizetype(result.width) * result.height;
  QByteArray rgba(pixels * 4, Qt::Uninitialized);
  try {
    if (image.colorSpace() == MagickCore::CMYKColorspace) image.colorSpace(MagickCore::sRGBColorspace);
    image.write(0, 0, image.columns(), image.rows(), "RGBA", MagickCore::CharPixel, rgba.data());
  } catch (const Magick::Exception&) {
    return {std::nullopt, unknownImageFormat};
  }
  result.rgb.resize(pixels * 3);
  QByteArray alpha(pixels, Qt::Uninitialized);
  bool opaque = true;
  for (qsizetype i = 0; i < pixels; ++i) {
    result.rgb[i * 3] = rgba[i * 4];
    result.rgb[i * 3 + 1] = rgba[i * 4 + 1];
    result.rgb[i * 3 + 2] = rgba[i * 4 + 2];
    alpha[i] = rgba[i * 4 + 3];
    opaque = opaque && uchar(alpha[i]) == 0xFF;
  }
  if (!opaque) result.alpha = alpha;
  return {std::move(result), 0};
}
