#include "convert/image/ImageScaling.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace image {
namespace {

// Keys' cubic with a = -0.5 (Catmull-Rom): sharp, no ringing to speak of.
float cubic(float x) {
  x = std::fabs(x);
  if (x < 1.0f) return (1.5f * x - 2.5f) * x * x + 1.0f;
  if (x < 2.0f) return ((-0.5f * x + 2.5f) * x - 4.0f) * x + 2.0f;
  return 0.0f;
}

// For every output position the first source position and the weights of
// the positions it draws from (normalised to 1).
struct Contributions {
  std::vector<int> first;
  std::vector<int> count;
  std::vector<float> weights;  // `stride` per output position
  int stride = 0;
};

// The source positions one output position may draw from, at most.
int strideFor(int sourceSize, int targetSize) {
  const double widen = std::max(1.0, double(sourceSize) / targetSize);
  return int(std::ceil(2.0 * widen)) * 2 + 2;
}

// The bytes of contributions(sourceSize, targetSize).
std::int64_t contributionBytes(int sourceSize, int targetSize) {
  return std::int64_t(targetSize) * (std::int64_t(strideFor(sourceSize, targetSize)) * 4 + 8);
}

Contributions contributions(int sourceSize, int targetSize) {
  Contributions result;
  const double scale = double(targetSize) / sourceSize;
  const double widen = std::max(1.0, 1.0 / scale);
  const double support = 2.0 * widen;
  result.stride = strideFor(sourceSize, targetSize);
  result.first.resize(std::size_t(targetSize));
  result.count.resize(std::size_t(targetSize));
  result.weights.assign(std::size_t(targetSize) * result.stride, 0.0f);
  for (int i = 0; i < targetSize; ++i) {
    const double centre = (i + 0.5) / scale - 0.5;
    const int left = std::max(0, int(std::ceil(centre - support)));
    const int right = std::min(sourceSize - 1, int(std::floor(centre + support)));
    float* weights = &result.weights[std::size_t(i) * result.stride];
    float sum = 0.0f;
    int n = 0;
    for (int j = left; j <= right && n < result.stride; ++j, ++n) {
      weights[n] = cubic(float((j - centre) / widen));
      sum += weights[n];
    }
    if (n == 0) {
      // A target wider than its source past the edge: the nearest pixel.
      result.first[i] = std::clamp(int(std::lround(centre)), 0, sourceSize - 1);
      weights[0] = 1.0f;
      result.count[i] = 1;
      continue;
    }
    for (int k = 0; k < n; ++k) weights[k] /= sum;
    result.first[i] = left;
    result.count[i] = n;
  }
  return result;
}

// A pixel's blue, green, red and alpha as one vector of four floats: every
// step of the filter works on the four at once (each lane as the plain
// float arithmetic would).
using Bgra = float __attribute__((vector_size(16)));

// A row's pixels as floats, four pixels at a time where SSE2 is there.
void rowToFloats(const std::uint8_t* row, int width, std::vector<Bgra>& floats) {
  floats.resize(std::size_t(width));
  int x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; x + 4 <= width; x += 4) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + std::size_t(x) * 4));
    const __m128i low = _mm_unpacklo_epi8(bytes, zero);
    const __m128i high = _mm_unpackhi_epi8(bytes, zero);
    Bgra* to = &floats[std::size_t(x)];
    to[0] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero));
    to[1] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero));
    to[2] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero));
    to[3] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero));
  }
#endif
  for (; x < width; ++x) {
    const std::uint8_t* pixel = row + std::size_t(x) * 4;
    floats[std::size_t(x)] = Bgra{float(pixel[0]), float(pixel[1]), float(pixel[2]), float(pixel[3])};
  }
}

// Whether every pixel of the row is opaque: the usual case (a JPEG, a
// photo), which the filter then takes without the alpha's arithmetic.
bool opaqueRow(const std::uint8_t* row, int width) {
  std::uint8_t all = 0xFF;
  for (int x = 0; x < width; ++x) all &= row[std::size_t(x) * 4 + ArgbBitmap::alphaByte];
  return all == 0xFF;
}

// One source row filtered to the target width, as premultiplied colours;
// true when the row is opaque (its alpha then exactly 255).
bool filterRow(const PictureRows& source, bool premultiplied, int y, const Contributions& columns,
               std::vector<std::uint8_t>& buffer, std::vector<Bgra>& floats, Bgra* out) {
  const std::uint8_t* row = source.row(y, buffer);
  const int width = int(columns.first.size());
  const bool opaque = opaqueRow(row, source.width());
  rowToFloats(row, source.width(), floats);
  for (int x = 0; x < width; ++x, ++out) {
    const float* weights = &columns.weights[std::size_t(x) * columns.stride];
    const Bgra* pixel = &floats[std::size_t(columns.first[x])];
    Bgra sum = {0, 0, 0, 0};
    if (opaque) {
      for (int k = 0; k < columns.count[x]; ++k) sum += pixel[k] * weights[k];
      sum[3] = 255.0f;
    } else {
      for (int k = 0; k < columns.count[x]; ++k) {
        const float alpha = pixel[k][3];
        const float factor = weights[k] * (premultiplied ? 1.0f : alpha / 255.0f);
        sum += pixel[k] * Bgra{factor, factor, factor, weights[k]};
      }
    }
    *out = sum;
  }
  return opaque;
}

std::uint8_t toByte(float value) { return std::uint8_t(std::clamp(value + 0.5f, 0.0f, 255.0f)); }

// The colour under the picture at (x, y): white or the tiled background.
void backgroundAt(const ArgbBitmap* background, int x, int y, float* bgr) {
  if (!background) {
    bgr[0] = bgr[1] = bgr[2] = 255.0f;
    return;
  }
  const std::uint8_t* pixel = background->pixel(x % background->width(), y % background->height());
  for (int c = 0; c < 3; ++c) bgr[c] = pixel[c];
}

// Writes one output row: premultiplied colour over the background.
void composeRow(const Bgra* bgra, const ArgbBitmap* background, int y, int width, std::uint8_t* rgb) {
  for (int x = 0; x < width; ++x, ++bgra, rgb += 3) {
    const Bgra pixel = *bgra;
    float under[3];
    backgroundAt(background, x, y, under);
    const float alpha = std::clamp(pixel[3], 0.0f, 255.0f) / 255.0f;
    const float cover = 1.0f - alpha;
    rgb[0] = toByte(std::clamp(pixel[2], 0.0f, pixel[3]) + under[2] * cover);
    rgb[1] = toByte(std::clamp(pixel[1], 0.0f, pixel[3]) + under[1] * cover);
    rgb[2] = toByte(std::clamp(pixel[0], 0.0f, pixel[3]) + under[0] * cover);
  }
}

// Writes one output row drawn from opaque rows only: nothing of the
// background shows.
void composeOpaqueRow(const Bgra* bgra, int width, std::uint8_t* rgb) {
  for (int x = 0; x < width; ++x, ++bgra, rgb += 3) {
    const Bgra pixel = *bgra;
    rgb[0] = toByte(pixel[2]);
    rgb[1] = toByte(pixel[1]);
    rgb[2] = toByte(pixel[0]);
  }
}

// The picture at its own size: every pixel over the background, no filter.
void drawUnscaled(const PictureRows& source, bool premultiplied, const ArgbBitmap* background, RgbBitmap& target) {
  std::uint8_t* rgb = target.pixels.data();
  std::vector<std::uint8_t> buffer;
  for (int y = 0; y < target.height; ++y) {
    const std::uint8_t* pixel = source.row(y, buffer);
    for (int x = 0; x < target.width; ++x, pixel += 4, rgb += 3) {
      const int alpha = pixel[3];
      if (alpha == 255) {
        rgb[0] = pixel[2];
        rgb[1] = pixel[1];
        rgb[2] = pixel[0];
        continue;
      }
      float under[3];
      backgroundAt(background, x, y, under);
      const float cover = (255 - alpha) / 255.0f;
      const float own = premultiplied ? 1.0f : alpha / 255.0f;
      for (int c = 0; c < 3; ++c) rgb[c] = toByte(pixel[2 - c] * own + under[2 - c] * cover);
    }
  }
}

}  // namespace

std::int64_t drawingWorkBytes(int sourceWidth, int sourceHeight, int width, int height) {
  if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return 0;
  const std::int64_t row = std::int64_t(sourceWidth) * 4;
  if (width == sourceWidth && height == sourceHeight) return row;
  // The weights of both directions, the ring of filtered rows, the sum and
  // one source row at 32 bits.
  return contributionBytes(sourceWidth, width) + contributionBytes(sourceHeight, height) +
         std::int64_t(strideFor(sourceHeight, height)) * width * 16 + std::int64_t(width) * 16 + row;
}

RgbBitmap drawScaled(const PictureRows& source, bool premultiplied, int width, int height,
                     const ArgbBitmap* background) {
  RgbBitmap target;
  target.width = width;
  target.height = height;
  if (width <= 0 || height <= 0 || source.width() <= 0 || source.height() <= 0) return target;
  if (background && (background->width() <= 0 || background->height() <= 0)) background = nullptr;
  target.pixels.resize(std::size_t(width) * height * 3);
  if (width == source.width() && height == source.height()) {
    drawUnscaled(source, premultiplied, background, target);
    return target;
  }
  const Contributions columns = contributions(source.width(), width);
  const Contributions rows = contributions(source.height(), height);
  // A ring of filtered source rows: output rows need ever later source rows.
  const int ringSize = rows.stride;
  std::vector<Bgra> ring(std::size_t(ringSize) * width);
  std::vector<int> ringRow(std::size_t(ringSize), -1);
  std::vector<char> ringOpaque(std::size_t(ringSize), 0);
  std::vector<Bgra> sum(static_cast<std::size_t>(width));
  std::vector<std::uint8_t> buffer;
  std::vector<Bgra> floats;
  for (int y = 0; y < height; ++y) {
    std::fill(sum.begin(), sum.end(), Bgra{0, 0, 0, 0});
    const float* weights = &rows.weights[std::size_t(y) * rows.stride];
    bool opaque = true;
    for (int k = 0; k < rows.count[y]; ++k) {
      const int sourceRow = rows.first[y] + k;
      const int slot = sourceRow % ringSize;
      const Bgra* filtered = &ring[std::size_t(slot) * width];
      if (ringRow[slot] != sourceRow) {
        ringOpaque[slot] = filterRow(source, premultiplied, sourceRow, columns, buffer, floats,
                                     &ring[std::size_t(slot) * width]);
        ringRow[slot] = sourceRow;
      }
      opaque = opaque && ringOpaque[slot];
      const float weight = weights[k];
      for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += filtered[i] * weight;  // four lanes at once
    }
    std::uint8_t* out = &target.pixels[std::size_t(y) * width * 3];
    if (opaque) {
      composeOpaqueRow(sum.data(), width, out);
    } else {
      composeRow(sum.data(), background, y, width, out);
    }
  }
  return target;
}

}  // namespace image
