/*
 * Re-encodes a rendered bitmap through Magick++ in memory and passes the finished bytes on for
 * writing, so a failed decode or encode ends before the target is written. Magick errors from both
 * steps become failures that carry the path concerned.
 */
#include "convert/types/RenderImage.h"

#include "app/CWException.h"
#include "app/PathFailures.h"

#include <Magick++.h>

#include <QFile>

#include <mutex>

namespace render {
namespace {

// Indexed by Output, so the order must follow the enum; slot 0 (toPdf) holds JPEG too.
constexpr const char* formats[outputCount] = {"JPEG", "JPEG", "PNG", "TIFF", "BMP3", "GIF"};
constexpr int quality = 85;

void initialiseOnce() {
  static std::once_flag once;
  std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
}

}  // namespace

QString insertBeforeExtension(const QString& path, const QString& word) {
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return word + QLatin1Char('.') + path;
  // Only the last dot counts: "a.b.tif" with "Cyan" gives "a.b.Cyan.tif", while "out" without a
  // dot gives "Cyan.out".
  return path.left(dot + 1) + word + QLatin1Char('.') + path.mid(dot + 1);
}

void saveImage(const QString& source, const io::WriteTarget& target, int output, int dpi) {
  initialiseOnce();
  // Bytes in and out: the library would read "[...]" or "name:" in a path
  // as a frame selection or a coder.
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) throwFailAt(source, "Gdiplus could not read image");
  const QByteArray bytes = in.readAll();
  Magick::Image image;
  try {
    image.read(Magick::Blob(bytes.constData(), std::size_t(bytes.size())));
  } catch (const Magick::Exception&) {
    throwFailAt(source, "gdiplus could not open %s", source);
  }
  Magick::Blob encoded;
  try {
    image.density(Magick::Geometry(std::size_t(dpi), std::size_t(dpi)));
    // The density is a bare number; without the unit, readers could not take it as dots per inch.
    image.resolutionUnits(MagickCore::PixelsPerInchResolution);
    image.quality(quality);
    if (output == toTiff) image.compressType(MagickCore::LZWCompression);
    image.magick(formats[output]);
    image.write(&encoded);
  } catch (const Magick::Exception&) {
    throwFailAt(target.path(), "Could not save image %s", target.path());
  }
  // The view borrows the blob's memory, so `encoded` must live until the write returns.
  const QByteArrayView encodedBytes(static_cast<const char*>(encoded.data()), qsizetype(encoded.length()));
  if (!io::writeWholeFile(target, encodedBytes, io::deliveryMode())) {
    throwFailAt(target.path(), "Could not save image %s", target.path());
  }
}

}  // namespace render
