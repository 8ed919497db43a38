// Decoding the image files the conversions read in the program itself:
// JPEG (libjpeg), PNG (libpng), TIFF (libtiff), BMP and GIF (ImageMagick's
// library, fed from memory with the format named). Everything else is left
// to the other ways of reading (the IFF reader, the `convert` program).
//
// Every decoder works over the file's bytes, checks the picture's size
// against `maxImagePixels` before it allocates, and fails on a file that
// ends early instead of returning a partly grey picture.
#pragma once

#include "convert/image/ArgbBitmap.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

namespace image {

// The largest picture decoded: 2^28 pixels, 1 GiB as 32-bit pixels.
constexpr std::int64_t maxImagePixels = std::int64_t(1) << 28;

enum class ImageFormat { unknown, jpeg, png, tiff, bmp, gif };

// The format by the file's first bytes (never by its name).
ImageFormat imageFormatOf(QByteArrayView file);

struct DecodedImage {
  // The picture as stored; `pixels` may be smaller when the decoder was
  // allowed to reduce it (JPEG: by 2, 4 or 8).
  int width = 0;
  int height = 0;
  ArgbBitmap pixels{0, 0};
  // Dots per inch as stored; 0 when the file gives none.
  double xDpi = 0.0;
  double yDpi = 0.0;
  bool cmyk = false;
  // A JPEG of three colour components (what is stored as 24-bit RGB).
  bool rgbJpeg = false;
  // The colours are already multiplied by alpha (libtiff's way).
  bool premultiplied = false;
  bool reduced() const { return pixels.width() != width || pixels.height() != height; }
};

struct DecodeResult {
  enum Status {
    decoded,
    notDecodable,  // not a format of ours, or a variant the decoder does not handle
    damaged,       // ours but broken: cut short, corrupt, too large
  };
  Status status = notDecodable;
  std::optional<DecodedImage> image;
  QString error;  // why, when not decoded
};

struct DecodeOptions {
  // When above 0, the resolution the picture will be scaled down to: a JPEG
  // may then be decoded reduced by 2, 4 or 8 as long as it keeps the pixels
  // that scaling needs (a stored resolution of 0 counts as 96).
  double targetDpi = 0.0;
};

DecodeResult decodeImage(QByteArrayView file, const DecodeOptions& options = {});

// The single decoders (decodeImage picks one by imageFormatOf).
DecodeResult decodeJpeg(QByteArrayView file, const DecodeOptions& options);
DecodeResult decodePng(QByteArrayView file);
DecodeResult decodeTiff(QByteArrayView file);
// BMP and GIF through ImageMagick's library, the format named explicitly.
DecodeResult decodeWithMagick(QByteArrayView file, ImageFormat format);

// The size check every decoder makes; the error text when too large.
std::optional<QString> sizeRefusal(std::int64_t width, std::int64_t height);

}  // namespace image
