/*
 * Decodes a run-length stream while storing only a window of its output. `produced` counts output
 * bytes whether or not they are stored, and overlap() turns each run into the piece to copy or
 * fill, so bytes outside the window cost no writes.
 */
#include "convert/image/PackBits.h"

#include <algorithm>
#include <cstring>

namespace image {

namespace {

// The part of output bytes [from, from + count) that falls into the window.
struct Overlap {
  std::int64_t sourceOffset = 0;
  std::int64_t windowOffset = 0;
  std::int64_t count = 0;
};

// Output bytes 95 to 104 against a window of 50 bytes from 100 give {5, 0, 5}: skip five source
// bytes, then store five at the window's start.
Overlap overlap(std::int64_t from, std::int64_t count, std::int64_t windowStart, std::int64_t windowSize) {
  const std::int64_t begin = std::max(from, windowStart);
  const std::int64_t end = std::min(from + count, windowStart + windowSize);
  if (end <= begin) return {};
  return {begin - from, begin - windowStart, end - begin};
}

}  // namespace

bool unpackBits(QByteArrayView input, std::int64_t outputCount, std::int64_t windowStart, std::uint8_t* window,
                std::int64_t windowSize) {
  std::int64_t produced = 0;
  qsizetype at = 0;
  while (at < input.size() && produced < outputCount) {
    const auto header = std::int8_t(input[at++]);
    if (header == -128) continue;
    if (header >= 0) {
      // A literal run may be cut twice: by the end of the input (`available`), then by the output
      // still wanted (`count`).
      const std::int64_t available = std::min<std::int64_t>(header + 1, input.size() - at);
      const std::int64_t count = std::min(available, outputCount - produced);
      const Overlap part = overlap(produced, count, windowStart, windowSize);
      if (part.count > 0) std::memcpy(window + part.windowOffset, input.data() + at + part.sourceOffset, std::size_t(part.count));
      at += qsizetype(available);
      produced += count;
    } else {
      if (at >= input.size()) break;
      const auto value = std::uint8_t(input[at++]);
      // The subtraction is done in int, so header -127 gives 128 without overflow.
      const std::int64_t count = std::min<std::int64_t>(1 - header, outputCount - produced);
      const Overlap part = overlap(produced, count, windowStart, windowSize);
      if (part.count > 0) std::memset(window + part.windowOffset, value, std::size_t(part.count));
      produced += count;
    }
  }
  // False when the input ended early; window bytes not reached keep their old contents.
  return produced == outputCount;
}

}  // namespace image
