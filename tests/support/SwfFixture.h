// Small Flash movies written bit by bit, for the tests of the SWF renderer's
// stand-in: a background colour and solid rectangles, one set per frame.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace testsupport {

struct SwfRectangle {
  int left, top, right, bottom;  // pixels
  std::uint32_t rgb;
};

struct SwfFixtureOptions {
  int width = 40, height = 30;  // pixels
  int frameRate = 12;
  std::uint32_t background = 0x0000FF;
  bool compressed = false;  // "CWS" (zlib) instead of "FWS"
};

// A movie whose frame n shows `frames[n]` (each rectangle a shape of its own).
QByteArray makeSwf(const std::vector<std::vector<SwfRectangle>>& frames, const SwfFixtureOptions& options = {});

}  // namespace testsupport
