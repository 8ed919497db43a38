#include "convert/image/ImageDecoders.h"

namespace image {

ImageFormat imageFormatOf(QByteArrayView file) {
  if (file.startsWith("\xFF\xD8\xFF")) return ImageFormat::jpeg;
  if (file.startsWith("\x89PNG\r\n\x1A\n")) return ImageFormat::png;
  if (file.startsWith("II*\0") || file.startsWith("MM\0*") || file.startsWith("II+\0") || file.startsWith("MM\0+")) {
    return ImageFormat::tiff;
  }
  if (file.startsWith("BM")) return ImageFormat::bmp;
  if (file.startsWith("GIF87a") || file.startsWith("GIF89a")) return ImageFormat::gif;
  return ImageFormat::unknown;
}

std::optional<QString> sizeRefusal(std::int64_t width, std::int64_t height) {
  if (width <= 0 || height <= 0) return QStringLiteral("the picture has no pixels (%1 x %2)").arg(width).arg(height);
  if (width > maxImagePixels / height) {
    return QStringLiteral("the picture of %1 x %2 pixels is larger than the limit of %3 pixels")
        .arg(width)
        .arg(height)
        .arg(maxImagePixels);
  }
  return std::nullopt;
}

DecodeResult decodeImage(QByteArrayView file, const DecodeOptions& options) {
  switch (imageFormatOf(file)) {
    case ImageFormat::jpeg:
      return decodeJpeg(file, options);
    case ImageFormat::png:
      return decodePng(file);
    case ImageFormat::tiff:
      return decodeTiff(file);
    case ImageFormat::bmp:
      return decodeWithMagick(file, ImageFormat::bmp);
    case ImageFormat::gif:
      return decodeWithMagick(file, ImageFormat::gif);
    case ImageFormat::unknown:
      break;
  }
  return {};
}

}  // namespace image
