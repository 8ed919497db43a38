#include "convert/types/CBmpFile.h"

#include "platform/Format.h"

#include <QFile>
#include <QtEndian>

#include <cstdlib>
#include <optional>

namespace {

struct Bmp {
  int width = 0;
  int height = 0;  // rows bottom first when the header's height is positive
  bool bottomUp = true;
  int bytesPerPixel = 0;
  qsizetype stride = 0;
  QByteArray bytes;
  qsizetype pixelOffset = 0;

  const uchar* row(int topDown) const {
    const int stored = bottomUp ? height - 1 - topDown : topDown;
    return reinterpret_cast<const uchar*>(bytes.constData() + pixelOffset + stride * stored);
  }
};

// Reads an uncompressed 8- or 24-bit BMP; the error text when it cannot.
std::optional<Bmp> readBmp(const QString& path, QString& error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = platform::formatText("Could not open %s", path);
    return std::nullopt;
  }
  Bmp bmp;
  bmp.bytes = file.readAll();
  const QByteArray& b = bmp.bytes;
  if (b.size() < 54 || !b.startsWith("BM")) {
    error = platform::formatText("%s is not a BMP file", path);
    return std::nullopt;
  }
  bmp.pixelOffset = qFromLittleEndian<quint32>(b.constData() + 10);
  bmp.width = qFromLittleEndian<qint32>(b.constData() + 18);
  const qint32 height = qFromLittleEndian<qint32>(b.constData() + 22);
  const int bits = qFromLittleEndian<quint16>(b.constData() + 28);
  const quint32 compression = qFromLittleEndian<quint32>(b.constData() + 30);
  if ((bits != 8 && bits != 24) || compression != 0 || bmp.width < 1 || height == 0 || height == INT32_MIN) {
    error = platform::formatText("%s is not an uncompressed 8 or 24 bit BMP file", path);
    return std::nullopt;
  }
  bmp.bottomUp = height > 0;
  bmp.height = std::abs(height);
  bmp.bytesPerPixel = bits / 8;
  bmp.stride = (qsizetype(bmp.width) * bits / 8 + 3) / 4 * 4;
  if (bmp.pixelOffset < 54 || bmp.pixelOffset + bmp.stride * bmp.height > b.size()) {
    error = platform::formatText("%s is truncated", path);
    return std::nullopt;
  }
  return bmp;
}

}  // namespace

bool CBmpFile::compare(const QString& path1, const QString& path2, int maxPixelDifference) {
  different_ = false;
  text_.clear();
  QString error;
  const std::optional<Bmp> a = readBmp(path1, error);
  const std::optional<Bmp> b = a ? readBmp(path2, error) : std::nullopt;
  if (!a || !b) {
    text_ = error;
    return false;
  }
  if (a->bytesPerPixel != b->bytesPerPixel) {
    text_ = QStringLiteral("files have different pixel formats");
    return false;
  }
  QString difference;
  if (a->width != b->width) {
    difference = platform::formatText("file have diffent widths (%i %i)", a->width, b->width);
  } else if (a->height != b->height) {
    difference = platform::formatText("file have diffent heights (%i %i)", a->height, b->height);
  } else {
    const int components = a->bytesPerPixel;
    for (int y = 0; y < a->height && difference.isEmpty(); ++y) {
      const uchar* rowA = a->row(y);
      const uchar* rowB = b->row(y);
      for (int x = 0; x < a->width; ++x) {
        bool differs = false;
        for (int c = 0; c < components; ++c) {
          differs |= std::abs(int(rowA[x * components + c]) - int(rowB[x * components + c])) > maxPixelDifference;
        }
        if (differs) {
          difference = platform::formatText("Pixel difference 1 at (top left is 0,0) (%i,%i) ", x, y);
          break;
        }
      }
    }
  }
  if (!difference.isEmpty()) {
    different_ = true;
    text_ = platform::formatText("BMP compare error files max PixelDifference %i : %s\n", maxPixelDifference, difference);
  }
  return true;
}
