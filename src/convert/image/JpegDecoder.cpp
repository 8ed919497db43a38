// JPEG through libjpeg-turbo: colour and grey straight into blue, green,
// red, alpha; CMYK and YCCK (Adobe's inverted inks too) converted without
// colour management. libjpeg reports errors by a jump out of its calls, so
// every object with a destructor exists before the jump point.
#include "convert/image/ImageDecoders.h"
#include "convert/image/JpegErrors.h"
#include "convert/image/PropertyItems.h"

#include <algorithm>

#include <jerror.h>

namespace image {
namespace {

void onMessage(j_common_ptr info, int level) {
  auto* errors = reinterpret_cast<JpegErrorManager*>(info->err);
  // A file that ends early decodes as grey below the cut: it is damaged.
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) {
    errors->cutShort = true;
    (*info->err->format_message)(info, errors->message);
  }
}

// The resolution of the EXIF block, for files without a JFIF density.
void exifResolution(QByteArrayView file, DecodedImage& image) {
  double x = 0.0, y = 0.0;
  int unit = 2;
  for (const PropertyItem& item : readImageProperties(file)) {
    const auto rational = [&] {
      const std::uint32_t denominator = item.longAt(1);
      return denominator == 0 ? 0.0 : double(item.longAt(0)) / denominator;
    };
    if (item.id == 0x011A && item.type == typeRational && item.count >= 1) x = rational();
    if (item.id == 0x011B && item.type == typeRational && item.count >= 1) y = rational();
    if (item.id == 0x0128 && item.type == typeShort && item.count >= 1) unit = item.shortAt(0);
  }
  const double perInch = unit == 3 ? 2.54 : unit == 2 ? 1.0 : 0.0;
  image.xDpi = x * perInch;
  image.yDpi = y * perInch;
}

// The smallest share of its pixels the picture may keep on each side: the
// scale the conversion will draw it at (1: no reduction).
double reductionLimit(const DecodedImage& image, const DecodeOptions& options) {
  if (options.targetDpi <= 0.0) return 1.0;
  const double x = image.xDpi > 0.0 ? image.xDpi : 96.0;
  const double y = image.yDpi > 0.0 ? image.yDpi : 96.0;
  return std::min({1.0, options.targetDpi / x, options.targetDpi / y});
}

// Adobe writes CMYK inverted (0 is full ink); others plainly.
void cmykRowToBgra(const JSAMPLE* cmyk, std::uint8_t* bgra, int width, bool inverted) {
  for (int x = 0; x < width; ++x, cmyk += 4, bgra += 4) {
    int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    bgra[0] = std::uint8_t(y * k / 255);
    bgra[1] = std::uint8_t(m * k / 255);
    bgra[2] = std::uint8_t(c * k / 255);
    bgra[3] = 255;
  }
}

}  // namespace

DecodeResult decodeJpeg(QByteArrayView file, const DecodeOptions& options) {
  DecodeResult result;
  DecodedImage image;
  std::vector<JSAMPLE> cmykRow;
  jpeg_decompress_struct info{};
  JpegErrorManager errors;
  useJpegErrors(info, errors);
  errors.manager.emit_message = onMessage;
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_decompress(&info);
    result.status = DecodeResult::damaged;
    result.error = QString::fromLatin1(errors.message);
    return result;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(file.data()), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&info, TRUE);
  if (const auto refusal = sizeRefusal(info.image_width, info.image_height)) {
    jpeg_destroy_decompress(&info);
    result.status = DecodeResult::damaged;
    result.error = *refusal;
    return result;
  }
  image.width = int(info.image_width);
  image.height = int(info.image_height);
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  image.cmyk = cmyk;
  image.rgbJpeg = info.num_components == 3;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  if (info.saw_JFIF_marker && info.density_unit != 0) {
    const double perInch = info.density_unit == 2 ? 2.54 : 1.0;
    image.xDpi = info.X_density * perInch;
    image.yDpi = info.Y_density * perInch;
  }
  if (image.xDpi == 0.0 || image.yDpi == 0.0) exifResolution(file, image);
  const double minimumScale = reductionLimit(image, options);
  // The largest reduction that still leaves the pixels the drawing needs.
  for (const unsigned denominator : {8u, 4u, 2u}) {
    if (minimumScale >= 1.0) break;
    info.scale_num = 1;
    info.scale_denom = denominator;
    jpeg_calc_output_dimensions(&info);
    if (info.output_width >= image.width * minimumScale && info.output_height >= image.height * minimumScale) {
      break;
    }
    info.scale_denom = 1;
  }
  jpeg_start_decompress(&info);
  image.pixels = ArgbBitmap(int(info.output_width), int(info.output_height));
  if (cmyk) cmykRow.resize(std::size_t(info.output_width) * 4);
  const bool inverted = info.saw_Adobe_marker;
  while (info.output_scanline < info.output_height) {
    const int y = int(info.output_scanline);
    std::uint8_t* row = image.pixels.pixel(0, y);
    JSAMPROW target = cmyk ? cmykRow.data() : row;
    if (jpeg_read_scanlines(&info, &target, 1) != 1) break;
    if (cmyk) cmykRowToBgra(cmykRow.data(), row, int(info.output_width), inverted);
  }
  if (!errors.cutShort) jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  if (errors.cutShort) {
    result.status = DecodeResult::damaged;
    result.error = QString::fromLatin1(errors.message);
    return result;
  }
  result.status = DecodeResult::decoded;
  result.image = std::move(image);
  return result;
}

}  // namespace image
