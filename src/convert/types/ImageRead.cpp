/*
 * Turns a picture file into a flattened bitmap, or passes a JPEG's coded bytes on untouched.
 * readImage loads the file and asks for the stored JPEG first, then tries the decoders, the IFF
 * reader and ImageMagick in that order, and ends in drawAtResolution. The IFF and ImageMagick
 * steps return nothing for a picture they cannot make, while a budget refusal or a damaged picture
 * throws at once. Reservations travel with the data they pay for, so clearing a PictureFile or
 * moving a ReadImage also returns or moves its share. renderedImage is a shorter route with one
 * decoder and no scaling.
 */
#include "convert/types/ImageRead.h"

#include "actions/AConvert.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "app/PathFailures.h"
#include "convert/ConvertJob.h"
#include "convert/ExternalProgram.h"
#include "convert/image/ClippingPath.h"
#include "convert/image/ImageDecoders.h"
#include "convert/image/ImageMetaExtract.h"
#include "convert/image/MayaIffReader.h"
#include "model/files/File.h"
#include "model/files/FileNameText.h"
#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace {

// Used for each axis on its own when the stored resolution is zero or less. At an action
// resolution of 72 such a picture is scaled by 72 / 96 = 0.75, so 1000 pixels become 750.
constexpr double unknownDpi = 96.0;

// An image file in memory with its share of the pixel budget (the decoders
// read from memory): a file larger than the budget is refused before it is
// read, so a sparse file of gigabytes is never loaded.
struct PictureFile {
  // Declared before the bytes: members are destroyed in reverse order, so the memory is freed
  // before its share goes back to the budget.
  image::PixelBudget::Reservation reservation;
  QByteArray bytes;
};

constexpr char unreadImageText[] = "Vandrel could not read image %s";
constexpr char backgroundText[] = "Could not load background image %s";

// Refuses with the budget's reason: a file or picture larger than the whole
// budget fails at once, one that waits for other pictures is tried again.
// `failure` names the file (%s) by `name`.
[[noreturn]] void refuseMemory(const QString& path, const QString& name, const image::PixelBudget::Refusal& refusal,
                               const char* failure = unreadImageText) {
  writelog("Could not decode %s: %s", name, refusal.reason);
  if (refusal.busy) throwAt(path, failure, name);
  throwFailAt(path, failure, name);
}

// `name` is what the log and `failure` name the file by.
PictureFile readPictureFile(const ConvertJob& job, const QString& path, const QString& name,
                            const char* failure = unreadImageText) {
  PictureFile picture;
  QFile file(path);
  // A file that does not open gives empty bytes and no exception; the callers act on what the
  // decoder then reports.
  if (!file.open(QIODevice::ReadOnly)) return picture;
  image::PixelBudget::Refusal refusal;
  auto reservation = image::reserveFrom(job.limits.pixelBudget.get(), file.size(),
                                        QStringLiteral("the file of %1 bytes").arg(file.size()),
                                        image::defaultBudgetWait, &refusal);
  if (!reservation) refuseMemory(path, name, refusal, failure);
  picture.reservation = std::move(*reservation);
  picture.bytes = file.readAll();
  return picture;
}

// The background is drawn opaque: its own transparency over the black of
// a new bitmap.
void flattenOnBlack(image::DecodedImage& background) {
  image::ArgbBitmap& pixels = background.pixels;
  for (int y = 0; y < pixels.height(); ++y) {
    for (int x = 0; x < pixels.width(); ++x) {
      std::uint8_t* pixel = pixels.pixel(x, y);
      // Premultiplied colours already equal the picture over black, so only their alpha has to
      // change.
      if (!background.premultiplied) {
        // Must run before alpha is overwritten below, or the factor would be 255 / 255. A colour
        // of 200 with alpha 128 becomes 200 * 128 / 255 = 100.
        for (int c = 0; c < 3; ++c) pixel[c] = std::uint8_t(pixel[c] * pixel[3] / 255);
      }
      pixel[3] = 255;
    }
  }
}

// Sets no target resolution, unlike decodeOptionsFor: backgrounds, ImageMagick's TIFF and rendered
// images are not decoded for a particular output resolution.
image::DecodeOptions budgetedOptions(const ConvertJob& job) {
  image::DecodeOptions options;
  options.maxPixels = job.limits.maxImagePixels;
  options.budget = job.limits.pixelBudget.get();
  return options;
}

image::DecodedImage loadBackground(const ConvertJob& job) {
  const QString& path = job.action.filePath;
  // The PictureFile is a temporary of this statement, so the file's bytes and their reservation
  // are gone once the decoder has returned.
  image::DecodeResult result =
      image::decodeImage(readPictureFile(job, path, path, backgroundText).bytes, budgetedOptions(job));
  // Only a busy budget leads to another try; every other status but decoded fails the file for
  // good below.
  if (result.status == image::DecodeResult::busy) refuseMemory(path, path, {true, result.error}, backgroundText);
  if (result.status != image::DecodeResult::decoded) {
    throwFailAt(job.action.filePath, backgroundText, job.action.filePath);
  }
  flattenOnBlack(*result.image);
  return std::move(*result.image);
}

// The IFF reader's picture (rows from the bottom, red, green, blue and
// alpha) as a bitmap; its alpha is not used, as for any 32-bit bitmap.
std::optional<image::DecodedImage> readIff(const QString& path) {
  image::MayaIffReader reader;
  const std::unique_ptr<image::IffImage> iff = reader.load(path);
  if (!iff || iff->bytesPerPixel == 0 || iff->width <= 0 || iff->height <= 0) return std::nullopt;
  image::DecodedImage decoded;
  decoded.width = iff->width;
  decoded.height = iff->height;
  decoded.pixels = image::ArgbBitmap(iff->width, iff->height);
  const int step = iff->bytesPerPixel;
  for (int y = 0; y < iff->height; ++y) {
    // Turns the rows over: with a height of 100, row 0 of the bitmap comes from row 99 of the
    // reader. The cast comes first so that the whole offset is computed in std::size_t and not in
    // int.
    const std::uint8_t* from = &iff->pixels[std::size_t(iff->height - 1 - y) * iff->width * step];
    for (int x = 0; x < iff->width; ++x, from += step) {
      std::uint8_t* to = decoded.pixels.pixel(x, y);
      // One or two bytes per pixel count as grey, and the first is copied to all three colours.
      // Otherwise red and blue change places: 10, 20, 30 is stored as 30, 20, 10 with alpha 255.
      const bool grey = step < 3;
      to[0] = grey ? from[0] : from[2];
      to[1] = grey ? from[0] : from[1];
      to[2] = from[0];
      to[3] = 255;
    }
  }
  return decoded;
}

// ImageMagick's convert program into a TIFF of the temporary folder. The
// program reads and writes under fixed names there: it would take "[...]",
// "name:" or "%d" in a file's name as a frame, a format or a number.
std::optional<image::DecodedImage> convertWithImageMagick(ConvertJob& job, bool clippingPath, bool cmyk,
                                                          PictureFile* converted) {
  QString extension = getExtension(job.file.name);
  // Only ASCII letters and digits survive, and at most eight of them are used below: an extension
  // "ti[0]f" gives "image-source.ti0f".
  extension.removeIf([](QChar c) { return !(c.isLetterOrNumber() && c.unicode() < 128); });
  const QString source =
      platform::joinPath(job.tempFolder, QStringLiteral("image-source") +
                                             (extension.isEmpty() ? QString() : QLatin1Char('.') + extension.left(8)));
  const QString target = platform::joinPath(job.tempFolder, QStringLiteral("image-converted.tif"));
  // The names are the same for each picture in this folder. QFile::link does not replace an
  // existing file, and a TIFF left from an earlier run must not be taken for this one's result.
  QFile::remove(source);
  QFile::remove(target);
  if (!QFile::link(job.file.tempName, source)) return std::nullopt;
  CRedirect::Command command;
  command.program = job.imageMagickProgram;
  if (clippingPath) {
    // The draw step paints with a fill of alpha 0, which is what makes the area outside the path
    // transparent; the matte type gives the TIFF an alpha channel to hold it.
    command.arguments = QStringList{"-type", "TrueColorMatte", "-colorspace", "RGB", "-compress", "None", "-depth", "8",
                                    "-fill", "rgba(255,255,255,0)", "+clip-path", "#1", "-draw", "color 0,0 reset"};
  } else {
    command.arguments = QStringList{"-colorspace", "Transparent", "-compress", "None", "-depth", "8"};
    // `cmyk` can be true here only through the ImageMagick probe in readImage, because a picture
    // decoded in the program comes to this function only for its clipping path. The job's own file
    // name is tested, not the shortened link name.
    if (cmyk && job.file.name.endsWith(QLatin1String(".psd"), Qt::CaseInsensitive)) {
      command.arguments << QStringLiteral("-channel") << QStringLiteral("Alpha") << QStringLiteral("-negate");
    }
  }
  command.arguments << source << QStringLiteral("TIFF:") + target;
  const bool made = runProgram(job, command, target, false, false);
  // Removes the link only; the job's temporary copy it points to stays.
  QFile::remove(source);
  if (!made) return std::nullopt;
  *converted = readPictureFile(job, target, job.file.folder + job.file.name);
  // `converted` belongs to the caller, which may still need these bytes for the metadata after
  // this function returns.
  image::DecodeResult result = image::decodeTiff(converted->bytes, budgetedOptions(job));
  if (result.status == image::DecodeResult::busy) refuseMemory(target, job.file.folder + job.file.name, {true, result.error});
  if (result.status != image::DecodeResult::decoded) return std::nullopt;
  return std::move(result.image);
}

}  // namespace

// The reading ahead asks this too and leaves such a JPEG to the worker, so both must get the same
// answer from the same settings and bytes.
std::optional<image::StoredJpeg> jpegKeptAsStored(const ImageReadSettings& settings,
                                                  const image::DecodeOptions& options, QByteArrayView bytes) {
  if (settings.useClippingPath) return std::nullopt;
  std::optional<image::StoredJpeg> stored = image::storedJpeg(bytes, options);
  if (!stored) return std::nullopt;
  const double xDpi = stored->xDpi > 0.0 ? stored->xDpi : unknownDpi;
  const double yDpi = stored->yDpi > 0.0 ? stored->yDpi : unknownDpi;
  // Both axes must be at or below the limit, which is when drawAtResolution would reach a scale of
  // 1. At 300, a JPEG of 300 x 300 is kept and one of 300 x 301 is decoded; without a stored
  // resolution it counts as 96 and is decoded at 72.
  const bool keptAtSize = settings.downsampleType == 0 || (xDpi <= settings.dpi && yDpi <= settings.dpi);
  if (!keptAtSize || image::hasPhotoshopLayers(bytes)) return std::nullopt;
  // Written back so that callers get the resolution that was compared, with the default already
  // filled in.
  stored->xDpi = xDpi;
  stored->yDpi = yDpi;
  return stored;
}

std::optional<ReadImage> storedJpegImage(const ImageReadSettings& settings, const image::DecodeOptions& options,
                                         const QByteArray& bytes) {
  const std::optional<image::StoredJpeg> stored = jpegKeptAsStored(settings, options, bytes);
  if (!stored) return std::nullopt;
  const double xDpi = stored->xDpi;
  const double yDpi = stored->yDpi;
  ReadImage read;
  read.meta = image::extractGdiplusMeta(bytes, nullptr);
  read.bitmap.width = stored->width;
  read.bitmap.height = stored->height;
  read.bitmap.xDpi = xDpi;
  read.bitmap.yDpi = yDpi;
  // Cuts off whatever follows the coded picture: of a 1000-byte file with a 900-byte stream the
  // first 900 bytes are copied. With equal sizes the array is shared and nothing is copied.
  read.storedJpeg = bytes.size() == stored->stream.size() ? bytes : bytes.first(stored->stream.size());
  return read;
}

ImageReadSettings imageReadSettingsOf(const actions::AConvert& action) {
  ImageReadSettings settings;
  settings.dpi = action.dpi;
  settings.downsampleType = action.downsampleType;
  // Other action types keep both flags false. The background's path is not among the values; the
  // reading ahead can still compare them because it skips actions that use a background.
  if (const auto* createPdf = action.typeSettingsIf<actions::CreatePdfSettings>()) {
    settings.useClippingPath = createPdf->useClippingPath;
    settings.useBackground = createPdf->useBackground;
  }
  return settings;
}

image::DecodeOptions decodeOptionsFor(const ImageReadSettings& settings, const ConvertLimits& limits) {
  image::DecodeOptions options;
  options.maxPixels = limits.maxImagePixels;
  options.budget = limits.pixelBudget.get();
  // Without downsampling the drawing keeps a scale of 1, so the decoder must not be told to
  // reduce.
  if (settings.downsampleType != 0) options.targetDpi = settings.dpi;
  return options;
}

bool drawAtResolution(ReadImage& read, const image::DecodedImage& decoded, const ImageReadSettings& settings,
                      const DrawingBudget& budget, const image::DecodedImage* background,
                      image::PixelBudget::Refusal* refusal) {
  const double xDpi = decoded.xDpi > 0.0 ? decoded.xDpi : unknownDpi;
  const double yDpi = decoded.yDpi > 0.0 ? decoded.yDpi : unknownDpi;
  // One scale for both axes keeps the proportions, and the smaller one brings both within the
  // limit. For 300 x 200 dpi at 150 it is min(0.75, 0.5) = 0.5, giving 150 x 100 dpi.
  double scale = std::min(settings.dpi / yDpi, settings.dpi / xDpi);
  if (settings.downsampleType == 0 || scale > 1.0) scale = 1.0;
  // A picture scaled below one pixel keeps one.
  const int width = std::max(1, int(decoded.width * scale));
  const int height = std::max(1, int(decoded.height * scale));
  // Three bytes per pixel, counted in 64 bits: 40000 x 30000 pixels need 3.6 billion bytes, more
  // than an int holds.
  auto drawing = image::reserveFrom(budget.budget, std::int64_t(width) * height * 3,
                                    QStringLiteral("the drawing of %1 x %2 pixels").arg(width).arg(height), budget.wait,
                                    refusal);
  if (!drawing) return false;
  // The scaling's weights and rows, given back once the picture is drawn.
  const image::PictureRows rows = decoded.rows();
  // Counts the rows the decoder really holds, which can be fewer than decoded.height after a
  // reduced decode.
  const auto work = image::reserveFrom(
      budget.budget, image::drawingWorkBytes(rows.width(), rows.height(), width, height),
      QStringLiteral("drawing %1 x %2 pixels at %3 x %4").arg(rows.width()).arg(rows.height()).arg(width).arg(height),
      budget.wait, refusal);
  if (!work) return false;
  // `read` is changed only once both reservations are granted, so a refusal leaves it as it was.
  read.reservation = std::move(*drawing);
  read.bitmap = image::drawScaled(rows, decoded.premultiplied, width, height, background ? &background->pixels : nullptr);
  // The resolution shrinks with the pixels, so the printed size stays: 1000 pixels at 300 dpi and
  // 500 at 150 are both 3.33 inches.
  read.bitmap.xDpi = xDpi * scale;
  read.bitmap.yDpi = yDpi * scale;
  read.jpegAsStored = settings.downsampleType == 0 && decoded.rgbJpeg;
  return true;
}

ReadImage readImage(ConvertJob& job) {
  const actions::AConvert& action = job.action;
  const auto& createPdf = action.typeSettings<actions::CreatePdfSettings>();
  const ImageReadSettings settings = imageReadSettingsOf(action);
  const File& file = job.file;
  std::optional<image::DecodedImage> background;
  // Loaded before the picture itself, so a background that cannot be read ends the job first.
  if (createPdf.useBackground) background = loadBackground(job);

  const QString name = file.folder + file.name;
  PictureFile source = readPictureFile(job, file.tempName, name);
  QByteArray& bytes = source.bytes;
  if (std::optional<ReadImage> stored = storedJpegImage(settings, decodeOptionsFor(settings, job.limits), bytes)) {
    // The share covers the whole file, even when the kept stream is a little shorter.
    stored->reservation = std::move(source.reservation);
    return std::move(*stored);
  }
  ReadImage read;
  std::optional<image::DecodedImage> decoded;
  bool cmyk = false, transparent = false, decodedHere = false;
  image::DecodeOptions options = decodeOptionsFor(settings, job.limits);
  // Photoshop layers may give the picture its alpha, which only 32-bit pixels hold.
  options.keepGrey = !image::hasPhotoshopLayers(bytes);
  image::DecodeResult result = image::decodeImage(bytes, options);
  if (result.status == image::DecodeResult::busy) refuseMemory(file.tempName, name, {true, result.error});
  // Stops here without trying ImageMagick. A status that is neither busy, damaged nor decoded
  // falls through to the other readers.
  if (result.status == image::DecodeResult::damaged) {
    writelog("Could not decode %s%s: %s", file.folder, file.name, result.error);
    throwFailAt(file.tempName, "Vandrel could not read image %s%s", file.folder, file.name);
  }
  if (result.status == image::DecodeResult::decoded && result.image) {
    image::DecodedImage& picture = *result.image;
    // Pixels are handed over only when they are full-size and in colour, since a mask found in the
    // layers becomes their alpha.
    read.meta = image::extractGdiplusMeta(bytes, picture.reduced() || picture.isGrey() ? nullptr : &picture.pixels);
    cmyk = picture.cmyk;
    if (read.meta->mask()) {
      // The Photoshop layers gave the picture its (plain) alpha.
      transparent = true;
      picture.premultiplied = false;
    }
    // `picture` refers to the object moved from here and must not be used after this line.
    decoded = std::move(result.image);
    decodedHere = true;
  }

  bool clippingPath = false;
  // Alpha from the layers takes precedence, and so does an alpha channel the probe finds: the path
  // is used only when there is neither.
  if (createPdf.useClippingPath && !transparent) {
    const image::MagickProbe probe = image::probeWithMagick(bytes, job.limits.maxImagePixels);
    if (probe.read) {
      cmyk = cmyk || probe.cmyk;
      if (probe.alpha) {
        transparent = true;
      } else if (!probe.clippingPath.isEmpty()) {
        clippingPath = true;
        debugLog("lipping path %s len %i", file.name, int(probe.clippingPath.size()));
        debugLog("Clipping path %s : %hs", file.name, probe.clippingPath.left(500));
      }
    }
    if (clippingPath) {
      // Read again below, with the area outside the path transparent.
      decoded.reset();
      decodedHere = false;
    }
  }

  if (!decoded && getExtension(file.name).compare(QLatin1String("iff"), Qt::CaseInsensitive) == 0) {
    decoded = readIff(file.tempName);
  }
  if (!decoded && !job.imageMagickProgram.isEmpty()) {
    PictureFile converted;
    decoded = convertWithImageMagick(job, clippingPath, cmyk, &converted);
    // Metadata of the original file wins. A picture decoded above and then dropped for its
    // clipping path still has it, so the TIFF is asked only when there is none.
    if (decoded && !read.meta) read.meta = image::extractGdiplusMeta(converted.bytes, nullptr);
  }
  if (!decoded) throwFailAt(file.tempName, "Vandrel could not read image %s%s", file.folder, file.name);
  // Gives the file's share back before the drawing asks for its own, so this picture does not
  // compete with itself. `bytes` refers into `source` and is empty from here on.
  source = {};

  // Still missing after readIff, which reads the file by itself and leaves no bytes to extract
  // from.
  if (!read.meta) read.meta = image::extractGdiplusMeta(QByteArrayView(), nullptr);
  image::PixelBudget::Refusal refusal;
  if (!drawAtResolution(read, *decoded, settings, {job.limits.pixelBudget.get(), image::defaultBudgetWait},
                        background ? &*background : nullptr, &refusal)) {
    refuseMemory(file.tempName, name, refusal);
  }
  // drawAtResolution sees only the decoded picture; one that came through the IFF reader or
  // ImageMagick does not count as the JPEG itself.
  read.jpegAsStored = read.jpegAsStored && decodedHere;
  return read;
}

ReadImage renderedImage(const ConvertJob& job, const QString& path, int dpi) {
  constexpr char unopenedText[] = "gdiplus could not open %s";
  image::DecodeResult result =
      image::decodeImage(readPictureFile(job, path, path, unopenedText).bytes, budgetedOptions(job));
  if (result.status == image::DecodeResult::busy) refuseMemory(path, path, {true, result.error}, unopenedText);
  if (result.status != image::DecodeResult::decoded || !result.image) {
    if (!result.error.isEmpty()) writelog("Could not decode %s: %s", path, result.error);
    throwFail(unopenedText, path);
  }
  const image::DecodedImage& decoded = *result.image;
  const int width = decoded.width;
  const int height = decoded.height;
  ReadImage read;
  image::PixelBudget::Refusal refusal;
  auto drawing = image::reserveFrom(job.limits.pixelBudget.get(), std::int64_t(width) * height * 3,
                                    QStringLiteral("the drawing of %1 x %2 pixels").arg(width).arg(height),
                                    image::defaultBudgetWait, &refusal);
  if (!drawing) refuseMemory(path, path, refusal, unopenedText);
  // Held by `read` already, so if the next reservation is refused, the exception gives this one
  // back.
  read.reservation = std::move(*drawing);
  // Qt replaces each occurrence of a marker, so two arguments fill all four places in the text.
  const auto work = image::reserveFrom(
      job.limits.pixelBudget.get(), image::drawingWorkBytes(width, height, width, height),
      QStringLiteral("drawing %1 x %2 pixels at %1 x %2").arg(width).arg(height), image::defaultBudgetWait, &refusal);
  if (!work) refuseMemory(path, path, refusal, unopenedText);
  // Same size in and out: the drawing only flattens transparency and makes the RGB bitmap.
  read.bitmap = image::drawScaled(decoded.pixels, decoded.premultiplied, width, height, nullptr);
  read.bitmap.xDpi = decoded.xDpi > 0.0 ? decoded.xDpi : dpi;
  read.bitmap.yDpi = decoded.yDpi > 0.0 ? decoded.yDpi : dpi;
  return read;
}
