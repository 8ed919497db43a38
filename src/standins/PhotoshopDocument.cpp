/*
 * Opens an image file with Magick++, changes the open image in place through the recorded steps,
 * and encodes it in a format picked by a four-character class code. Files are read by QFile and
 * written by writeWholeFile, so ImageMagick itself only handles memory blobs. Its exceptions are
 * turned into PhotoshopError at each entry point, which is the type the server turns into a result
 * message.
 */
#include "standins/PhotoshopDocument.h"

#include "io/AsideFile.h"
#include "platform/SystemError.h"
#include "standins/PhotoshopDescriptor.h"

#include <Magick++.h>

#include <QFile>
#include <QFileInfo>

#include <array>
#include <mutex>

namespace platform::standin {
namespace {

struct FormatClass {
  std::uint32_t classCode;
  const char* magickFormat;  // empty: no writer
};

// The length is written out, so an added entry needs it raised too; too large a length would leave
// entries with code 0 and a null format. Two codes may share a writer, as "Pht2" and "Pht3" both
// give PSD.
constexpr std::array<FormatClass, 22> formatClasses{{
    {charId("BMPF"), "BMP3"}, {charId("JPEG"), "JPEG"}, {charId("EPSG"), "EPS"},  {charId("PNGF"), "PNG"},
    {charId("TIFF"), "TIFF"}, {charId("PDFG"), "PDF"},  {charId("FlsP"), ""},     {charId("GFFr"), "GIF"},
    {charId("IFFF"), ""},     {charId("McPn"), ""},     {charId("PICF"), "PICT"}, {charId("PICR"), ""},
    {charId("Pht2"), "PSD"},  {charId("Pht3"), "PSD"},  {charId("PhD2"), ""},     {charId("PhD1"), ""},
    {charId("PhtE"), "EPS"},  {charId("PhtP"), "PDF"},  {charId("PxlP"), "PCX"},  {charId("Rw  "), "RGB"},
    {charId("Sctx"), ""},     {charId("TrgF"), "TGA"},
}};

QString fileName(const QString& path) { return QFileInfo(path).fileName(); }

// Magick++ has to be initialised before its first image exists, so the constructor calls this
// ahead of creating one. The once flag makes later documents skip it.
void initializeMagick() {
  static std::once_flag once;
  std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
}

}  // namespace

// A code that is missing from the table and one listed with "" both give an empty string, so save
// refuses both in the same way.
QString magickFormatForClass(std::uint32_t classCode) {
  for (const FormatClass& format : formatClasses) {
    if (format.classCode == classCode) return QLatin1String(format.magickFormat);
  }
  return {};
}

// Bytes in: ImageMagick would read "[...]" or "name:" in a path as a frame
// selection or a coder.
PhotoshopDocument::PhotoshopDocument(const QString& path) : path_(path) {
  initializeMagick();
  image_ = std::make_unique<Magick::Image>();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw PhotoshopError(QStringLiteral("Could not open \"%1\" because the file could not be found.").arg(fileName(path)));
  }
  const QByteArray bytes = file.readAll();
  try {
    image_->read(Magick::Blob(bytes.constData(), std::size_t(bytes.size())));
  } catch (const Magick::Exception& e) {
    throw PhotoshopError(QStringLiteral("Could not open \"%1\" because it is not the right kind of document. (%2)")
                             .arg(fileName(path), QString::fromLocal8Bit(e.what())));
  }
}

PhotoshopDocument::~PhotoshopDocument() = default;

// Steps are not undone: when one throws, the changes of the steps before it stay in the open
// image.
void PhotoshopDocument::apply(const PhotoshopStep& step) {
  try {
    switch (step.kind) {
      case PhotoshopStep::Kind::resize: image_->resize(Magick::Geometry(step.argument.toStdString())); break;
      case PhotoshopStep::Kind::cmyk: image_->colorSpace(Magick::CMYKColorspace); break;
      case PhotoshopStep::Kind::grayscale: image_->colorSpace(Magick::GRAYColorspace); break;
      case PhotoshopStep::Kind::sharpen: image_->sharpen(step.radius, step.sigma); break;
      // PhotoshopError is no Magick::Exception, so it passes the catch below with its text
      // unchanged.
      case PhotoshopStep::Kind::fail: throw PhotoshopError(step.argument);
    }
  } catch (const Magick::Exception& e) {
    throw PhotoshopError(QString::fromLocal8Bit(e.what()));
  }
}

void PhotoshopDocument::save(const QString& path, std::uint32_t classCode) {
  const QString format = magickFormatForClass(classCode);
  if (format.isEmpty()) {
    throw PhotoshopError(
        QStringLiteral("Could not save as \"%1\" because the file format module for \"%2\" is not available.")
            .arg(fileName(path), charIdText(classCode)));
  }
  Magick::Blob blob;
  try {
    // The format and depth are set on a copy, so one save does not affect the open image or a
    // later save in another format.
    Magick::Image copy(*image_);
    copy.magick(format.toStdString());
    // Raw RGB has no header to tell a reader the sample size, so it is fixed: at 8 bits a 10 by 10
    // image is 300 bytes.
    if (format == QLatin1String("RGB")) copy.depth(8);
    copy.write(&blob);
  } catch (const Magick::Exception& e) {
    throw PhotoshopError(QStringLiteral("Could not save as \"%1\". (%2)").arg(fileName(path), QString::fromLocal8Bit(e.what())));
  }
  // The target is touched only after the whole image is encoded, so an encoding error leaves an
  // existing file as it was.
  if (!io::writeWholeFile(path, QByteArrayView(static_cast<const char*>(blob.data()), qsizetype(blob.length())),
                         io::deliveryMode())) {
    throw PhotoshopError(QStringLiteral("Could not save as \"%1\" because the disk could not be written (%2).")
                             .arg(fileName(path), platform::systemErrorText(errno)));
  }
}

}  // namespace platform::standin
