// Reading an image file for the conversions: decoded in the program (JPEG,
// PNG, TIFF, BMP, GIF), Maya IFF through our reader, anything else through
// ImageMagick's convert program; a Photoshop clipping path turns the area
// outside it transparent. The result is scaled down to the action's
// resolution (never up) over white or the tiled background image.
#pragma once

#include "convert/image/CImageMeta.h"
#include "convert/image/ImageScaling.h"
#include "convert/image/PixelBudget.h"

#include <chrono>
#include <memory>
#include <optional>

struct ConvertJob;
struct ConvertLimits;

namespace actions {
class AConvert;
}

struct ReadImage {
  image::RgbBitmap bitmap;
  // The image's metadata (XMP), made from the file that was decoded.
  std::unique_ptr<image::CImageMeta> meta;
  // A colour JPEG kept at its size: encoded again with the encoder's own
  // quality instead of the action's.
  bool jpegAsStored = false;
  // A colour JPEG whose pixels the conversion leaves as they are: its own
  // coded data, to go into the PDF unchanged. `bitmap` then has only its
  // size and resolution, no pixels.
  QByteArray storedJpeg;
  // The bitmap's (or the stored JPEG's) share of the pixel budget, given
  // back with it.
  image::PixelBudget::Reservation reservation;
};

// Reads the file's temporary copy with the action's settings (`dpi`,
// `downsampletype`, `useclippingpath`, `usebackground`, `filepath`). A
// whole colour JPEG kept at its size, without Photoshop layers or a clipping
// path to look for, is not decoded: `storedJpeg` holds it.
// Throws (throwFail) "Could not load background image %s" and "Vandrel could
// not read image %s%s"; a picture that was recognised but is damaged or too
// large also gets its reason in the user log. The file, its decoded pixels
// and the drawn bitmap are reserved from the pixel budget: what is larger
// than the whole budget fails the file, what finds it held by other
// pictures too long is tried again (throwW, same text).
ReadImage readImage(ConvertJob& job);

// A rendered image as it is (no scaling, no metadata); a resolution it
// does not store is `dpi`. The file, its pixels and the drawing are
// reserved from the pixel budget as readImage's are. Throws (throwFail)
// "gdiplus could not open %s" (throwW when other pictures hold the budget).
ReadImage renderedImage(const ConvertJob& job, const QString& path, int dpi);

// The action's settings that reading a picture follows, as values (a copy
// can be read on another thread and compared with the action's later).
struct ImageReadSettings {
  int dpi = 72;
  int downsampleType = 1;
  bool useClippingPath = false;
  bool useBackground = false;
  bool operator==(const ImageReadSettings&) const = default;
};
ImageReadSettings imageReadSettingsOf(const actions::AConvert& action);

// The pixel limit, the budget, and the reduction a JPEG may be decoded
// with: the scale the drawing will apply.
image::DecodeOptions decodeOptionsFor(const ImageReadSettings& settings, const ConvertLimits& limits);

// A colour JPEG whose pixels the drawing would leave as they are: kept at
// its size (no downsampling, or already at or below the action's
// resolution), opaque (no Photoshop layers), no clipping path to look for.
// Its header, with the resolutions it counts (none stored: 96).
std::optional<image::StoredJpeg> jpegKeptAsStored(const ImageReadSettings& settings,
                                                  const image::DecodeOptions& options, QByteArrayView bytes);
// The same as what goes into the PDF, with the image's metadata.
std::optional<ReadImage> storedJpegImage(const ImageReadSettings& settings, const image::DecodeOptions& options,
                                         const QByteArray& bytes);

// Where the drawing and its work are reserved, and how long a reservation
// waits for other pictures.
struct DrawingBudget {
  image::PixelBudget* budget = nullptr;
  std::chrono::milliseconds wait = image::defaultBudgetWait;
};

// Draws `decoded` at the action's resolution (never up) over white or
// `background` into `read` (its bitmap, the bitmap's reservation and
// `jpegAsStored`); false with `refusal` when the budget refuses.
bool drawAtResolution(ReadImage& read, const image::DecodedImage& decoded, const ImageReadSettings& settings,
                      const DrawingBudget& budget, const image::DecodedImage* background,
                      image::PixelBudget::Refusal* refusal);
