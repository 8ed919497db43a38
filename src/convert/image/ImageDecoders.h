// Decoding the image files the conversions read in the program itself:
// JPEG (libjpeg), PNG (libpng), TIFF (libtiff), BMP and GIF (ImageMagick's
// library, fed from memory with the format named). Everything else is left
// to the other ways of reading (the IFF reader, the `convert` program).
//
// Every decoder works over the file's bytes and, before it allocates the
// picture, checks its size against the pixel limit and that the file holds
// enough data for it (a few bytes cannot declare a gigabyte of pixels); it
// fails on a file that ends early instead of returning a partly grey picture.
#pragma once

#include "convert/image/ArgbBitmap.h"
#include "convert/image/GreyBitmap.h"
#include "convert/image/PictureRows.h"
#include "convert/image/PixelBudget.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

namespace image {

// The largest picture decoded unless the settings say otherwise: 2^28
// pixels, 1 GiB as 32-bit pixels (a 16384-pixel square; an A0 poster
// at 300 dpi has 2^27).
constexpr std::int64_t defaultMaxImagePixels = std::int64_t(1) << 28;

enum class ImageFormat { unknown, jpeg, png, tiff, bmp, gif };

// The format by the file's first bytes (never by its name).
ImageFormat imageFormatOf(QByteArrayView file);

struct DecodedImage {
  // The picture as stored; `pixels` may be smaller when the decoder was
  // allowed to reduce it (JPEG: by 2, 4 or 8).
  int width = 0;
  int height = 0;
  // The pixels' share of the budget, given back after them.
  PixelBudget::Reservation reservation;
  // 32-bit pixels, or none when the picture is kept in `grey`.
  ArgbBitmap pixels{0, 0};
  // A grey picture without alpha in its own depth (DecodeOptions::keepGrey).
  GreyBitmap grey;
  // Dots per inch as stored; 0 when the file gives none.
  double xDpi = 0.0;
  double yDpi = 0.0;
  bool cmyk = false;
  // A JPEG of three colour components (what is stored as 24-bit RGB).
  bool rgbJpeg = false;
  // The colours are already multiplied by alpha (libtiff's way).
  bool premultiplied = false;
  bool isGrey() const { return grey.width() > 0; }
  PictureRows rows() const { return isGrey() ? PictureRows(grey) : PictureRows(pixels); }
  bool reduced() const { return rows().width() != width || rows().height() != height; }
};

struct DecodeResult {
  enum Status {
    decoded,
    notDecodable,  // not a format of ours, or a variant the decoder does not handle
    damaged,       // ours but broken: cut short, corrupt, too large
    busy,          // fits the pixel budget, but other pictures hold it: try again later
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
  // The largest picture decoded, in pixels.
  std::int64_t maxPixels = defaultMaxImagePixels;
  // The caller reads the picture through DecodedImage::rows(): a one-bit
  // or grey PNG or TIFF without alpha may then come in `grey`, in its own
  // depth (1 or 8 bits a pixel), instead of 32-bit `pixels`.
  bool keepGrey = false;
  // The process's budget the decoded pixels are reserved from (the bytes
  // they take: 4 a pixel, 1 or an eighth kept grey); none: only the pixel
  // limit holds.
  PixelBudget* budget = nullptr;
  // How long to wait for other pictures to give the budget back.
  std::chrono::milliseconds budgetWait = defaultBudgetWait;
};

DecodeResult decodeImage(QByteArrayView file, const DecodeOptions& options = {});

// The single decoders (decodeImage picks one by imageFormatOf).
DecodeResult decodeJpeg(QByteArrayView file, const DecodeOptions& options);
DecodeResult decodePng(QByteArrayView file, const DecodeOptions& options);
DecodeResult decodeTiff(QByteArrayView file, const DecodeOptions& options);
// BMP and GIF through ImageMagick's library, the format named explicitly.
DecodeResult decodeWithMagick(QByteArrayView file, ImageFormat format, const DecodeOptions& options);

// A colour JPEG whose coded data can go into a PDF as it is: three
// components of 8 bits in YCbCr, Huffman coded, whole (its scans end in
// the end-of-image marker), within the pixel limit and long enough for its
// picture. `stream` is the file up to that marker.
struct StoredJpeg {
  int width = 0;
  int height = 0;
  double xDpi = 0.0;  // as decodeJpeg reads them; 0 when none
  double yDpi = 0.0;
  QByteArrayView stream;
};
// Reads only the header and walks the segments; nullopt for any other file
// (decodeJpeg then says what is wrong with it, if anything).
std::optional<StoredJpeg> storedJpeg(QByteArrayView file, const DecodeOptions& options);

// The size check every decoder makes; the error text when too large.
std::optional<QString> sizeRefusal(std::int64_t width, std::int64_t height, std::int64_t maxPixels);
// The data check: `dataBytes` of coded data, at most `maxExpansion` bytes
// of picture out of each, cannot make `pictureBytes`; the error text then.
std::optional<QString> dataRefusal(std::int64_t dataBytes, std::int64_t maxExpansion, std::int64_t pictureBytes,
                                   std::int64_t width, std::int64_t height);
// A result of the status `damaged` with its reason.
DecodeResult damagedResult(QString why);
// Reserves `width` x `height` 32-bit pixels from the options' budget and
// allocates them in `image`; when the budget refuses, the result to return
// (damaged when the picture is larger than the whole budget, else busy).
std::optional<DecodeResult> allocatePixels(DecodedImage& image, int width, int height, const DecodeOptions& options);
// The same for a grey picture of `bits` (1 or 8) a pixel in `image.grey`.
std::optional<DecodeResult> allocateGrey(DecodedImage& image, int width, int height, int bits,
                                         const DecodeOptions& options);

}  // namespace image
