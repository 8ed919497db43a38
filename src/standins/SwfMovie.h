// A Flash movie read for the SWF renderer's stand-in: the header (stage
// size, frame rate, frame count) and, for each frame, the shapes on the
// display list with their matrices.
//
// The subset read (docs/convert.md): uncompressed ("FWS") and zlib ("CWS")
// files; DefineShape 1 to 4 with solid fills (a gradient fill counts as the
// average of its colours, a bitmap fill as grey; lines are not drawn);
// PlaceObject, PlaceObject2 (character and matrix), RemoveObject,
// RemoveObject2, SetBackgroundColor, ShowFrame and End. Every other tag is
// skipped.
//
// Input from outside: every count and length is checked against the bytes
// there are, and the limits below bound memory and time; a bad file gives
// SwfError with a reason.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <vector>

namespace platform::standin {

class SwfError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SwfColor {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
};

// x' = a x + c y + tx, y' = b x + d y + ty (twips).
struct SwfMatrix {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

// A straight piece of an edge (curves are flattened), in twips, with the
// fill styles on its two sides (0: none; otherwise the shape's style index).
struct SwfSegment {
  double x0, y0, x1, y1;
  std::uint32_t fill0, fill1;
};

struct SwfShape {
  std::vector<SwfColor> fills;  // index 0 is "no fill"
  std::vector<SwfSegment> segments;
};

struct SwfPlacement {
  std::uint16_t character = 0;
  SwfMatrix matrix;
};

struct SwfFrame {
  SwfColor background;
  std::map<std::uint16_t, SwfPlacement> displayList;  // by depth
};

struct SwfMovie {
  static constexpr qsizetype maxFileBytes = 64 << 20;
  static constexpr int maxStagePixels = 2880;  // Flash's own largest stage
  static constexpr std::size_t maxSegments = 1'000'000;
  static constexpr std::size_t maxFrames = 16'000;

  int version = 0;
  double xMin = 0, yMin = 0;  // twips
  int width = 0, height = 0;  // pixels
  double frameRate = 0;       // frames per second
  int frameCount = 0;         // as the header says
  std::map<std::uint16_t, SwfShape> shapes;
  std::vector<SwfFrame> frames;  // as shown, one per ShowFrame
};

// Reads a movie from its bytes; throws SwfError.
SwfMovie readSwfMovie(const QByteArray& bytes);

}  // namespace platform::standin
