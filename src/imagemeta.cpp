// vandrel_imagemeta FILE...: prints, for each image file, the XMP packet its
// metadata gives (the toolkit's version attribute left out, so the output
// does not change with it), whether its Photoshop layers gave the
// transparency, and for Maya IFF files the picture's size.
#include "convert/image/ImageMetaExtract.h"
#include "convert/image/MayaIffReader.h"

#include <QFile>
#include <QRegularExpression>

#include <cstdio>

namespace {

void print(const QByteArray& text) { std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout); }

// The picture a TIFF file's tags describe, fully opaque: enough to receive
// the alpha of its Photoshop layers.
std::unique_ptr<image::ArgbBitmap> tiffCanvas(QByteArrayView file) {
  int width = 0, height = 0;
  for (const image::PropertyItem& item : image::readTiffProperties(file)) {
    if (item.count != 1) continue;
    const int value = int(item.type == image::typeShort ? item.shortAt(0) : item.longAt(0));
    if (item.id == 0x100) width = value;
    if (item.id == 0x101) height = value;
  }
  if (width <= 0 || height <= 0 || width > 256 || height > 256) return nullptr;
  auto canvas = std::make_unique<image::ArgbBitmap>(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) canvas->pixel(x, y)[image::ArgbBitmap::alphaByte] = 0xFF;
  }
  return canvas;
}

QByteArray alphaRows(const image::ArgbBitmap& canvas) {
  QByteArray rows;
  for (int y = 0; y < canvas.height(); ++y) {
    rows += "alpha:";
    for (int x = 0; x < canvas.width(); ++x) rows += ' ' + QByteArray::number(canvas.pixel(x, y)[3], 16).rightJustified(2, '0');
    rows += '\n';
  }
  return rows;
}

bool dump(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "vandrel_imagemeta: cannot read %s\n", qPrintable(path));
    return false;
  }
  const QByteArray bytes = file.readAll();
  print("file: " + path.section(QLatin1Char('/'), -1).toUtf8() + '\n');
  if (bytes.startsWith("FOR4")) {
    image::MayaIffReader reader;
    const auto picture = reader.read(bytes);
    const int error = reader.lastError();
    if (picture) {
      print(QStringLiteral("image: %1 x %2, %3 bytes per pixel\n")
                .arg(picture->width).arg(picture->height).arg(picture->bytesPerPixel).toUtf8());
    }
    print("reader: " + image::MayaIffReader::errorText(error).toUtf8() + '\n');
  }
  const auto canvas = tiffCanvas(bytes);
  const auto meta = image::extractGdiplusMeta(QByteArrayView(bytes), canvas.get());
  print(QByteArray("mask: ") + (meta->mask() ? "set" : "not set") + '\n');
  if (!meta->errorText().isEmpty()) print("error: " + meta->errorText().toUtf8() + '\n');
  if (meta->mask()) print(alphaRows(*canvas));
  QString packet = QString::fromUtf8(meta->serialize(false));
  packet.remove(QRegularExpression(QStringLiteral(" x:xmptk=\"[^\"]*\"")));
  print(packet.toUtf8());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: vandrel_imagemeta FILE...\n");
    return 2;
  }
  bool ok = true;
  for (int i = 1; i < argc; ++i) ok = dump(QString::fromLocal8Bit(argv[i])) && ok;
  return ok ? 0 : 1;
}
