/*
 * Feeds the bitmap's rows one by one to libjpeg, which writes into a memory buffer it grows
 * itself; the finished bytes are then copied into the returned array. The bitmap's resolution goes
 * into the header, rounded to whole dots per inch.
 */
#include "convert/image/JpegEncoder.h"

#include "convert/image/JpegErrors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace image {
namespace {

std::uint16_t densityOf(double dpi) { return std::uint16_t(std::clamp(std::lround(dpi), 0l, 65535l)); }

}  // namespace

QByteArray encodeJpeg(const RgbBitmap& bitmap, int quality, QString* error) {
  QByteArray encoded;
  jpeg_compress_struct info{};
  JpegErrorManager errors;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  useJpegErrors(info, errors);
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    if (error) *error = QString::fromLatin1(errors.message);
    return {};
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(bitmap.width);
  info.image_height = JDIMENSION(bitmap.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  // TRUE keeps the quantisation values within baseline's 255; a quality of 0 becomes 1.
  if (quality != defaultJpegQuality) jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
  info.density_unit = 1;
  info.X_density = densityOf(bitmap.xDpi);
  info.Y_density = densityOf(bitmap.yDpi);
  jpeg_start_compress(&info, TRUE);
  // Rows lie without padding: at 100 pixels wide, row 2 starts at byte 600.
  const std::size_t stride = std::size_t(bitmap.width) * 3;
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPLE*>(&bitmap.pixels[info.next_scanline * stride]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  encoded = QByteArray(reinterpret_cast<const char*>(buffer), qsizetype(size));
  std::free(buffer);
  return encoded;
}

}  // namespace image
