// JPEG through libjpeg-turbo: colour and grey straight into blue, green,
// red, alpha; CMYK and YCCK (Adobe's inverted inks too) converted without
// colour management. libjpeg reports errors by a jump out of its calls, so
// every object with a destructor exists before the jump point.
#include "convert/image/ImageDecoders.h"
#include "convert/image/JpegErrors.h"
#include "convert/image/JpegSegments.h"
#include "convert/image/PropertyItems.h"

#include <algorithm>
#include <climits>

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
void exifResolution(QByteArrayView file, double& xDpi, double& yDpi) {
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
  xDpi = x * perInch;
  yDpi = y * perInch;
}

// The resolution from the JFIF density, else from the EXIF block.
void jpegResolution(const jpeg_decompress_struct& info, QByteArrayView file, double& xDpi, double& yDpi) {
  if (info.saw_JFIF_marker && info.density_unit != 0) {
    const double perInch = info.density_unit == 2 ? 2.54 : 1.0;
    xDpi = info.X_density * perInch;
    yDpi = info.Y_density * perInch;
  }
  if (xDpi == 0.0 || yDpi == 0.0) exifResolution(file, xDpi, yDpi);
}

// Huffman coding spends at least one bit on every 8 x 8 block of every
// component, so the coded data after the first scan's header must hold a
// bit for each block of the component with the fewest (arithmetic coding
// has no such floor).
std::optional<QString> codedDataRefusal(const jpeg_decompress_struct& info) {
  if (info.arith_code) return std::nullopt;
  std::int64_t fewestBlocks = -1;
  for (int c = 0; c < info.num_components; ++c) {
    const std::int64_t blocks =
        std::int64_t(info.comp_info[c].width_in_blocks) * std::int64_t(info.comp_info[c].height_in_blocks);
    if (fewestBlocks < 0 || blocks < fewestBlocks) fewestBlocks = blocks;
  }
  constexpr std::int64_t blocksPerByte = 8;
  return dataRefusal(std::int64_t(info.src->bytes_in_buffer), blocksPerByte, fewestBlocks, info.image_width,
                     info.image_height);
}

std::optional<QString> headerRefusal(const jpeg_decompress_struct& info, const DecodeOptions& options) {
  if (auto refusal = sizeRefusal(info.image_width, info.image_height, options.maxPixels)) return refusal;
  return codedDataRefusal(info);
}

// libjpeg's working memory (a progressive file keeps every coefficient,
// two bytes each): no more than the largest picture allowed needs. Past it
// libjpeg stops with an error instead of allocating.
long workingMemoryLimit(const jpeg_decompress_struct& info, const DecodeOptions& options) {
  constexpr std::int64_t slack = 64 << 20;
  return long(std::min<std::int64_t>(options.maxPixels * std::max(info.num_components, 1) * 2 + slack, LONG_MAX));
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
  if (const auto refusal = headerRefusal(info, options)) {
    jpeg_destroy_decompress(&info);
    result.status = DecodeResult::damaged;
    result.error = *refusal;
    return result;
  }
  info.mem->max_memory_to_use = workingMemoryLimit(info, options);
  image.width = int(info.image_width);
  image.height = int(info.image_height);
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  image.cmyk = cmyk;
  image.rgbJpeg = info.num_components == 3;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  jpegResolution(info, file, image.xDpi, image.yDpi);
  const double minimumScale = reductionLimit(image, options);
  // The largest reduction in eighths (libjpeg scales by 1/8 to 7/8 inside
  // its inverse DCT) that still leaves the pixels the drawing needs.
  for (unsigned eighths = 1; eighths < 8 && minimumScale < 1.0; ++eighths) {
    info.scale_num = eighths;
    info.scale_denom = 8;
    jpeg_calc_output_dimensions(&info);
    if (info.output_width >= image.width * minimumScale && info.output_height >= image.height * minimumScale) {
      break;
    }
    info.scale_num = info.scale_denom = 1;
  }
  jpeg_start_decompress(&info);
  if (auto refused = allocatePixels(image, int(info.output_width), int(info.output_height), options)) {
    jpeg_destroy_decompress(&info);
    return std::move(*refused);
  }
  if (cmyk) cmykRow.resize(std::size_t(info.output_width) * 4);
  const bool inverted = info.saw_Adobe_marker;
  // Rows stop at a cut: the picture's pages are touched only as far as the
  // data goes.
  while (info.output_scanline < info.output_height && !errors.cutShort) {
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

std::optional<StoredJpeg> storedJpeg(QByteArrayView file, const DecodeOptions& options) {
  std::optional<StoredJpeg> stored;
  jpeg_decompress_struct info{};
  JpegErrorManager errors;
  useJpegErrors(info, errors);
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return std::nullopt;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(file.data()), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&info, TRUE);
  // Colour as PDF readers take it: YCbCr unless an Adobe marker says RGB.
  const bool plainColour = info.num_components == 3 && info.jpeg_color_space == JCS_YCbCr &&
                           info.data_precision == 8 && !info.arith_code;
  const qsizetype length = jpegLength(file);
  if (plainColour && length > 0 && !headerRefusal(info, options)) {
    stored.emplace();
    stored->width = int(info.image_width);
    stored->height = int(info.image_height);
    jpegResolution(info, file, stored->xDpi, stored->yDpi);
    stored->stream = file.first(length);
  }
  jpeg_destroy_decompress(&info);
  return stored;
}

}  // namespace image
