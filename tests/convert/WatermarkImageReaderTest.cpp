// Image watermarks as the conversions read them: samples, transparency and
// resolution of a PNG, the resolution of an image without one, and the
// status numbers of files that cannot be read.
#include "convert/WatermarkImageReader.h"

#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

QByteArray chunk(const char* type, const QByteArray& data) {
  QByteArray out(4, '\0');
  qToBigEndian<quint32>(quint32(data.size()), out.data());
  const QByteArray body = QByteArray(type, 4) + data;
  QByteArray crc(4, '\0');
  qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))), crc.data());
  return out + body + crc;
}

// An RGBA PNG, rows top first, with `pixelsPerMetre` in a pHYs chunk (0: none).
QByteArray png(int width, int height, const QByteArray& rgba, quint32 pixelsPerMetre) {
  QByteArray header(13, '\0');
  qToBigEndian<quint32>(quint32(width), header.data());
  qToBigEndian<quint32>(quint32(height), header.data() + 4);
  header[8] = 8;  // bits per sample
  header[9] = 6;  // RGBA
  QByteArray raw;
  for (int y = 0; y < height; ++y) raw += '\0' + rgba.mid(qsizetype(y) * width * 4, width * 4);
  QByteArray packed(qsizetype(compressBound(uLong(raw.size()))), '\0');
  uLongf packedSize = uLongf(packed.size());
  compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.constData()),
           uLong(raw.size()));
  packed.resize(qsizetype(packedSize));
  QByteArray out("\x89PNG\r\n\x1A\n", 8);
  out += chunk("IHDR", header);
  if (pixelsPerMetre != 0) {
    QByteArray physical(9, '\0');
    qToBigEndian<quint32>(pixelsPerMetre, physical.data());
    qToBigEndian<quint32>(pixelsPerMetre, physical.data() + 4);
    physical[8] = 1;  // metres
    out += chunk("pHYs", physical);
  }
  return out + chunk("IDAT", packed) + chunk("IEND", {});
}

TEST(WatermarkImageReader, SamplesTransparencyAndResolution) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("mark.png"));
  // Red opaque, green half clear, blue clear, white opaque.
  testsupport::writeFile(path, png(2, 2, QByteArray("\xFF\x00\x00\xFF\x00\xFF\x00\x80\x00\x00\xFF\x00\xFF\xFF\xFF\xFF", 16),
                                   11811));
  const WatermarkImageResult read = readWatermarkImage(path);
  ASSERT_TRUE(read.image);
  EXPECT_EQ(read.image->width, 2);
  EXPECT_EQ(read.image->height, 2);
  EXPECT_EQ(read.image->rgb, QByteArray("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12));
  EXPECT_EQ(read.image->alpha, QByteArray("\xFF\x80\x00\xFF", 4));
  EXPECT_NEAR(read.image->xDpi, 300, 0.1);
  EXPECT_NEAR(read.image->yDpi, 300, 0.1);
}

TEST(WatermarkImageReader, OpaqueImagesHaveNoMaskAndAMissingResolutionIs96) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("mark.png"));
  testsupport::writeFile(path, png(1, 1, QByteArray("\x10\x20\x30\xFF", 4), 0));
  const WatermarkImageResult read = readWatermarkImage(path);
  ASSERT_TRUE(read.image);
  EXPECT_TRUE(read.image->alpha.isEmpty());
  EXPECT_EQ(read.image->xDpi, 96);
}

TEST(WatermarkImageReader, UnreadableFilesGiveTheirStatus) {
  QTemporaryDir dir;
  EXPECT_EQ(readWatermarkImage(dir.filePath(QStringLiteral("missing.png"))).status, 10u);
  EXPECT_EQ(readWatermarkImage(dir.path()).status, 10u);
  const QString text = dir.filePath(QStringLiteral("stamp.txt"));
  testsupport::writeFile(text, "not an image");
  EXPECT_EQ(readWatermarkImage(text).status, 13u);
  // A header that claims 100000 x 100000 pixels is refused before decoding
  // (by our limit or by the library's own).
  const QString huge = dir.filePath(QStringLiteral("huge.png"));
  QByteArray bytes = png(1, 1, QByteArray("\x10\x20\x30\xFF", 4), 0);
  QByteArray header(13, '\0');
  qToBigEndian<quint32>(100000, header.data());
  qToBigEndian<quint32>(100000, header.data() + 4);
  header[8] = 8;
  header[9] = 6;
  bytes.replace(8, 25, chunk("IHDR", header));
  testsupport::writeFile(huge, bytes);
  const WatermarkImageResult read = readWatermarkImage(huge);
  EXPECT_FALSE(read.image);
  EXPECT_TRUE(read.status == 3u || read.status == 13u) << read.status;
}

}  // namespace
