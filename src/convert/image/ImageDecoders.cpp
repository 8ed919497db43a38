/*
 * Recognises an image by its first bytes, sends it to the matching decoder, and supplies the
 * checks and allocations for decoders to use. The refusal functions return a text when a picture
 * must be rejected and nothing when it may go on. allocatePixels and allocateGrey follow the same
 * pattern with a finished DecodeResult, so a caller returns whatever it gets and continues on
 * nullopt. Both reserve from the budget before they take memory.
 */
#include "convert/image/ImageDecoders.h"

#include <algorithm>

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

std::optional<QString> sizeRefusal(std::int64_t width, std::int64_t height, std::int64_t maxPixels) {
  if (width <= 0 || height <= 0) return QStringLiteral("the picture has no pixels (%1 x %2)").arg(width).arg(height);
  // Dividing the limit avoids the overflow that width * height could give, and the check above
  // keeps the divisor from being 0. With a limit of 2^28 and a height of 16384 the quotient is
  // 16384: that width passes, 16385 is refused.
  if (width > maxPixels / height) {
    return QStringLiteral("the picture of %1 x %2 pixels is larger than the limit of %3 pixels")
        .arg(width)
        .arg(height)
        .arg(maxPixels);
  }
  return std::nullopt;
}

// For example, 1000 bytes at an expansion of 1000 can make at most 1,000,000 bytes, so a picture
// of 4,000,000 is refused. A negative `dataBytes` counts as 0.
std::optional<QString> dataRefusal(std::int64_t dataBytes, std::int64_t maxExpansion, std::int64_t pictureBytes,
                                   std::int64_t width, std::int64_t height) {
  // Both sides stay far below 2^63: the file is in memory, the picture
  // passed the pixel limit.
  if (std::max<std::int64_t>(dataBytes, 0) * maxExpansion >= pictureBytes) return std::nullopt;
  return QStringLiteral("the file holds %1 bytes of picture data, too few for the %2 x %3 pixels it declares")
      .arg(std::max<std::int64_t>(dataBytes, 0))
      .arg(width)
      .arg(height);
}

DecodeResult damagedResult(QString why) {
  DecodeResult result;
  result.status = DecodeResult::damaged;
  result.error = std::move(why);
  return result;
}

namespace {

std::optional<DecodeResult> reservePixels(DecodedImage& image, std::int64_t bytes, int width, int height,
                                          const DecodeOptions& options) {
  PixelBudget::Refusal refusal;
  std::optional<PixelBudget::Reservation> reservation =
      reserveFrom(options.budget, bytes, QStringLiteral("the picture of %1 x %2 pixels").arg(width).arg(height),
                  options.budgetWait, &refusal);
  if (!reservation) {
    DecodeResult result = damagedResult(refusal.reason);
    // Busy tells the caller that a later attempt may succeed; damaged is final.
    if (refusal.busy) result.status = DecodeResult::busy;
    return result;
  }
  // From here the image owns the reservation, so the budget stays charged as long as the image
  // holds it.
  image.reservation = std::move(*reservation);
  return std::nullopt;
}

}  // namespace

std::optional<DecodeResult> allocatePixels(DecodedImage& image, int width, int height, const DecodeOptions& options) {
  // The product is formed in 64 bits: 32768 x 32768 x 4 is 2^32, too much for an int.
  if (auto refused = reservePixels(image, std::int64_t(width) * height * 4, width, height, options)) return refused;
  image.pixels = ArgbBitmap::forOverwrite(width, height);
  return std::nullopt;
}

std::optional<DecodeResult> allocateGrey(DecodedImage& image, int width, int height, int bits,
                                         const DecodeOptions& options) {
  if (auto refused = reservePixels(image, GreyBitmap::bytesFor(width, height, bits), width, height, options)) {
    return refused;
  }
  image.grey = GreyBitmap(width, height, bits);
  return std::nullopt;
}

DecodeResult decodeImage(QByteArrayView file, const DecodeOptions& options) {
  switch (imageFormatOf(file)) {
    case ImageFormat::jpeg:
      return decodeJpeg(file, options);
    case ImageFormat::png:
      return decodePng(file, options);
    case ImageFormat::tiff:
      return decodeTiff(file, options);
    case ImageFormat::bmp:
      return decodeWithMagick(file, ImageFormat::bmp, options);
    case ImageFormat::gif:
      return decodeWithMagick(file, ImageFormat::gif, options);
    case ImageFormat::unknown:
      break;
  }
  // The default result has the status notDecodable and no error text.
  return {};
}

}  // namespace image
