// The run-length code of Photoshop's layer channels (PackBits): a header
// byte n, then n + 1 literal bytes (n 0..127) or one byte repeated 1 - n
// times (n -127..-1); -128 is no operation.
#pragma once

#include <QByteArrayView>

#include <cstdint>

namespace image {

// Decodes `input` as an output of `outputCount` bytes, of which only those
// from `windowStart` on, at most `windowSize`, are stored into `window`
// (so a row that reaches outside a picture costs no more than its input
// and its visible part). Returns whether the whole output was produced.
bool unpackBits(QByteArrayView input, std::int64_t outputCount, std::int64_t windowStart, std::uint8_t* window,
                std::int64_t windowSize);

}  // namespace image
