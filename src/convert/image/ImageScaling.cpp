#include "convert/image/ImageScaling.h"

#include <algorithm>
#include <cmath>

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

// One source row filtered to the target width, as premultiplied blue,
// green, red, alpha floats.
void filterRow(const PictureRows& source, bool premultiplied, int y, const Contributions& columns,
               std::vector<std::uint8_t>& buffer, float* out) {
  const std::uint8_t* row = source.row(y, buffer);
  const int width = int(columns.first.size());
  for (int x = 0; x < width; ++x, out += 4) {
    const float* weights = &columns.weights[std::size_t(x) * columns.stride];
    const std::uint8_t* pixel = row + std::size_t(columns.first[x]) * 4;
    float b = 0, g = 0, r = 0, a = 0;
    for (int k = 0; k < columns.count[x]; ++k, pixel += 4) {
      const float alpha = pixel[3];
      const float factor = weights[k] * (premultiplied ? 1.0f : alpha / 255.0f);
      b += pixel[0] * factor;
      g += pixel[1] * factor;
      r += pixel[2] * factor;
      a += alpha * weights[k];
    }
    out[0] = b;
    out[1] = g;
    out[2] = r;
    out[3] = a;
  }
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
void composeRow(const float* bgra, const ArgbBitmap* background, int y, int width, std::uint8_t* rgb) {
  for (int x = 0; x < width; ++x, bgra += 4, rgb += 3) {
    float under[3];
    backgroundAt(background, x, y, under);
    const float alpha = std::clamp(bgra[3], 0.0f, 255.0f) / 255.0f;
    const float cover = 1.0f - alpha;
    rgb[0] = toByte(std::clamp(bgra[2], 0.0f, bgra[3]) + under[2] * cover);
    rgb[1] = toByte(std::clamp(bgra[1], 0.0f, bgra[3]) + under[1] * cover);
    rgb[2] = toByte(std::clamp(bgra[0], 0.0f, bgra[3]) + under[0] * cover);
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
  std::vector<float> ring(std::size_t(ringSize) * width * 4);
  std::vector<int> ringRow(std::size_t(ringSize), -1);
  std::vector<float> sum(std::size_t(width) * 4);
  std::vector<std::uint8_t> buffer;
  for (int y = 0; y < height; ++y) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    const float* weights = &rows.weights[std::size_t(y) * rows.stride];
    for (int k = 0; k < rows.count[y]; ++k) {
      const int sourceRow = rows.first[y] + k;
      const int slot = sourceRow % ringSize;
      float* filtered = &ring[std::size_t(slot) * width * 4];
      if (ringRow[slot] != sourceRow) {
        filterRow(source, premultiplied, sourceRow, columns, buffer, filtered);
        ringRow[slot] = sourceRow;
      }
      const float weight = weights[k];
      for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += filtered[i] * weight;
    }
    composeRow(sum.data(), background, y, width, &target.pixels[std::size_t(y) * width * 3]);
  }
  return target;
}

}  // namespace image
