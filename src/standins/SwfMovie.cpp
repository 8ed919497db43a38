/*
 * Parses a Flash movie into shapes and a display list for each frame. The body is inflated if need
 * be, then walked tag by tag: shape tags fill the movie's shape table, placement tags change one
 * running frame, and the show-frame tag stores a copy of that frame. Shape outlines become
 * straight segments that carry the fill on either side, while line styles are read only to get
 * past them. Any malformed input or exceeded limit throws SwfError, so a caller gets a whole movie
 * or none.
 */
#include "standins/SwfMovie.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>

namespace platform::standin {
namespace {

// Each stored frame has its own copy of the display list, so an object that stays on stage counts
// again in every frame; this bounds the memory those copies take.
constexpr std::size_t maxPlacements = 4'000'000;  // display-list entries over all frames
constexpr int curvePieces = 8;

[[noreturn]] void bad(const char* reason) { throw SwfError(reason); }

// Bytes and bit fields of a SWF body: little-endian bytes, big-endian bit fields.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return size_ - pos_; }
  // The rest of a byte begun by a bit field is skipped.
  void align() {
    if (bit_ == 0) return;
    bit_ = 0;
    ++pos_;
  }
  void skip(std::size_t count) {
    align();
    if (count > remaining()) bad("a tag runs past the end of the file");
    pos_ += count;
  }
  std::uint8_t u8() {
    align();
    if (pos_ >= size_) bad("the file ends inside a tag");
    return data_[pos_++];
  }
  std::uint16_t u16() {
    const std::uint16_t low = u8();
    return std::uint16_t(low | (u8() << 8));
  }
  std::uint32_t u32() {
    const std::uint32_t low = u16();
    return low | (std::uint32_t(u16()) << 16);
  }
  // Starts at the current bit without aligning, so consecutive fields can share a byte. From the
  // byte 0x78 (01111000), five bits give 15 and leave three for the next field.
  std::uint32_t ub(int bits) {
    std::uint32_t value = 0;
    for (int i = 0; i < bits; ++i) {
      if (pos_ >= size_) bad("the file ends inside a bit field");
      const int bit = (data_[pos_] >> (7 - bit_)) & 1;
      value = (value << 1) | std::uint32_t(bit);
      if (++bit_ == 8) {
        bit_ = 0;
        ++pos_;
      }
    }
    return value;
  }
  std::int32_t sb(int bits) {
    // Zero-width fields do occur and mean 0; without this the sign shift below would be by -1.
    if (bits == 0) return 0;
    const std::uint32_t value = ub(bits);
    // Copies the sign bit upwards: the five bits 11110 are 30, bit 16 is set, and the result is
    // -2. A width of 32 is left out because shifting by it is undefined.
    if (bits < 32 && (value & (1u << (bits - 1)))) return std::int32_t(value | ~((1u << bits) - 1));
    return std::int32_t(value);
  }
  // Fixed point with 16 fraction bits, so a raw value of 32768 is 0.5.
  double fb(int bits) { return double(sb(bits)) / 65536.0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  int bit_ = 0;
};

struct Rect {
  double xMin, xMax, yMin, yMax;
};

Rect readRect(Reader& in) {
  in.align();
  const int bits = int(in.ub(5));
  // Braces evaluate their items from left to right, which the field order relies on; a
  // parenthesised call would not promise that.
  Rect rect{double(in.sb(bits)), double(in.sb(bits)), double(in.sb(bits)), double(in.sb(bits))};
  in.align();
  return rect;
}

SwfMatrix readMatrix(Reader& in) {
  in.align();
  SwfMatrix m;
  if (in.ub(1)) {
    const int bits = int(in.ub(5));
    m.a = in.fb(bits);
    m.d = in.fb(bits);
  }
  if (in.ub(1)) {
    const int bits = int(in.ub(5));
    m.b = in.fb(bits);
    m.c = in.fb(bits);
  }
  const int bits = int(in.ub(5));
  m.tx = in.sb(bits);
  m.ty = in.sb(bits);
  in.align();
  return m;
}

SwfColor readColor(Reader& in, bool alpha) {
  SwfColor color;
  color.r = in.u8();
  color.g = in.u8();
  color.b = in.u8();
  color.a = alpha ? in.u8() : 255;
  return color;
}

std::size_t styleCount(Reader& in, int shapeVersion) {
  std::size_t count = in.u8();
  // 255 announces a 16-bit count from shape version 2 on; in version 1 it is simply 255 styles.
  if (count == 0xFF && shapeVersion >= 2) count = in.u16();
  return count;
}

// A gradient's average colour (the subset draws gradients flat).
SwfColor readGradient(Reader& in, bool alpha, bool focal) {
  in.align();
  in.ub(4);  // spread and interpolation modes
  const int records = int(in.ub(4));
  unsigned r = 0, g = 0, b = 0, a = 0;
  for (int i = 0; i < records; ++i) {
    in.u8();  // ratio
    const SwfColor c = readColor(in, alpha);
    r += c.r;
    g += c.g;
    b += c.b;
    a += c.a;
  }
  if (focal) in.u16();
  // No records gives a transparent colour and avoids dividing by zero. Otherwise each record
  // weighs the same whatever its ratio: reds of 0 and 255 average to 127.
  if (records == 0) return SwfColor{0, 0, 0, 0};
  return SwfColor{std::uint8_t(r / records), std::uint8_t(g / records), std::uint8_t(b / records),
                  std::uint8_t(a / records)};
}

SwfColor readFillStyle(Reader& in, int shapeVersion) {
  const bool alpha = shapeVersion >= 3;
  const std::uint8_t type = in.u8();
  switch (type) {
    case 0x00:
      return readColor(in, alpha);
    case 0x10:
    case 0x12:
    case 0x13:
      readMatrix(in);
      return readGradient(in, alpha, type == 0x13);
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
      // Bitmap fills are drawn as opaque mid-grey. The id and matrix still have to be read,
      // because the next style starts right after them.
      in.u16();
      readMatrix(in);
      return SwfColor{128, 128, 128, 255};
    default:
      bad("a fill style of unknown type");
  }
}

void readFillStyles(Reader& in, int shapeVersion, std::vector<SwfColor>& fills) {
  const std::size_t count = styleCount(in, shapeVersion);
  for (std::size_t i = 0; i < count; ++i) fills.push_back(readFillStyle(in, shapeVersion));
}

void readLineStyles(Reader& in, int shapeVersion) {
  const std::size_t count = styleCount(in, shapeVersion);
  for (std::size_t i = 0; i < count; ++i) {
    in.u16();  // width
    if (shapeVersion < 4) {
      readColor(in, shapeVersion >= 3);
      continue;
    }
    in.ub(2);  // start cap
    const std::uint32_t join = in.ub(2);
    const bool hasFill = in.ub(1);
    in.ub(11);  // scaling, hinting, reserved, no close, end cap
    if (join == 2) in.u16();
    if (hasFill) {
      readFillStyle(in, shapeVersion);
    } else {
      readColor(in, true);
    }
  }
}

// Decodes the styles and edge records of one shape. Fill indexes in the file count from 1 within
// the latest style block, while those stored in segments index the shape's whole fill list, where
// entry 0 stands for no fill.
class ShapeReader {
 public:
  ShapeReader(Reader& in, int shapeVersion, SwfShape& shape, std::size_t& segmentBudget)
      : in_(in), version_(shapeVersion), shape_(shape), budget_(segmentBudget) {}

  void read() {
    shape_.fills.assign(1, SwfColor{0, 0, 0, 0});
    newStyles();
    for (;;) {
      if (in_.ub(1) == 0) {
        const std::uint32_t flags = in_.ub(5);
        if (flags == 0) return;  // the end of the shape
        if (flags & 0x01) {
          const int bits = int(in_.ub(5));
          x_ = in_.sb(bits);
          y_ = in_.sb(bits);
        }
        // Both raw indexes are read before any new styles, since they use the old bit width and
        // precede the style block in the data.
        const std::uint32_t raw0 = (flags & 0x02) ? in_.ub(fillBits_) : 0;
        const std::uint32_t raw1 = (flags & 0x04) ? in_.ub(fillBits_) : 0;
        // The line style index is dropped, but its bits must be consumed to stay in step.
        if (flags & 0x08) in_.ub(lineBits_);
        if (flags & 0x10) {
          if (version_ < 2) bad("new styles in a first-version shape");
          newStyles();
        }
        // The indexes of a record with new styles refer to the new ones.
        if (flags & 0x02) fill0_ = style(raw0);
        if (flags & 0x04) fill1_ = style(raw1);
        continue;
      }
      const bool straight = in_.ub(1);
      const int bits = int(in_.ub(4)) + 2;
      if (straight) {
        double dx = 0, dy = 0;
        if (in_.ub(1)) {
          dx = in_.sb(bits);
          dy = in_.sb(bits);
        } else if (in_.ub(1)) {
          dy = in_.sb(bits);
        } else {
          dx = in_.sb(bits);
        }
        lineTo(x_ + dx, y_ + dy);
      } else {
        // The control point is relative to the current point, and the end point is relative to the
        // control point.
        const double cx = x_ + in_.sb(bits), cy = y_ + in_.sb(bits);
        const double ax = cx + in_.sb(bits), ay = cy + in_.sb(bits);
        // lineTo moves x_ and y_, so the curve's start has to be kept for the later pieces.
        const double sx = x_, sy = y_;
        // Cuts the quadratic curve into eight chords. The last has t = 1 and u = 0, so it ends
        // exactly on the end point and no error carries into the next edge.
        for (int i = 1; i <= curvePieces; ++i) {
          const double t = double(i) / curvePieces, u = 1 - t;
          lineTo(u * u * sx + 2 * u * t * cx + t * t * ax, u * u * sy + 2 * u * t * cy + t * t * ay);
        }
      }
    }
  }

 private:
  void newStyles() {
    // New styles are appended, so segments already stored keep valid indexes. With three fills
    // defined the list has four entries and base_ is 3, so index 1 of the new block becomes 4.
    base_ = std::uint32_t(shape_.fills.size() - 1);
    readFillStyles(in_, version_, shape_.fills);
    readLineStyles(in_, version_);
    in_.align();
    fillBits_ = int(in_.ub(4));
    lineBits_ = int(in_.ub(4));
    fill0_ = fill1_ = 0;
  }
  std::uint32_t style(std::uint32_t index) {
    if (index == 0) return 0;
    if (base_ + index >= shape_.fills.size()) bad("a shape uses a fill style it does not define");
    return base_ + index;
  }
  void lineTo(double x, double y) {
    // An edge with no fill on either side is dropped and costs no budget, but the position below
    // still has to move.
    if (fill0_ || fill1_) {
      if (budget_ == 0) bad("the movie has too many edges");
      --budget_;
      // The budget is shared by all shapes of the movie, and a filled curve uses up eight units of
      // it.
      shape_.segments.push_back({x_, y_, x, y, fill0_, fill1_});
    }
    x_ = x;
    y_ = y;
  }

  Reader& in_;
  int version_;
  SwfShape& shape_;
  std::size_t& budget_;
  std::uint32_t base_ = 0, fill0_ = 0, fill1_ = 0;
  int fillBits_ = 0, lineBits_ = 0;
  double x_ = 0, y_ = 0;
};

// Expects at least 8 bytes of input and a length of at least 8, both checked by the caller. The
// length is the uncompressed size including the 8-byte header, so it fixes the output buffer and
// inflating cannot grow past it.
QByteArray inflateBody(const QByteArray& bytes, std::uint32_t fileLength) {
  if (fileLength > std::uint32_t(SwfMovie::maxFileBytes)) bad("the movie is too large");
  QByteArray body(qsizetype(fileLength) - 8, '\0');
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) bad("the movie cannot be uncompressed");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData() + 8));
  stream.avail_in = uInt(bytes.size() - 8);
  stream.next_out = reinterpret_cast<Bytef*>(body.data());
  stream.avail_out = uInt(body.size());
  const int result = inflate(&stream, Z_FINISH);
  const qsizetype produced = body.size() - qsizetype(stream.avail_out);
  inflateEnd(&stream);
  // A stream that stops early or holds more than the declared length is accepted with the bytes
  // obtained; other results are refused. The check follows inflateEnd so that throwing does not
  // leak zlib's state.
  if (result != Z_STREAM_END && result != Z_OK && result != Z_BUF_ERROR) bad("the movie's compressed data is damaged");
  body.truncate(produced);
  return body;
}

}  // namespace

SwfMovie readSwfMovie(const QByteArray& bytes) {
  if (bytes.size() < 8) bad("not a Flash movie");
  if (bytes.size() > SwfMovie::maxFileBytes) bad("the movie is too large");
  const QByteArray signature = bytes.left(3);
  if (signature != "FWS" && signature != "CWS") bad("not an uncompressed or zlib Flash movie");
  SwfMovie movie;
  movie.version = std::uint8_t(bytes.at(3));
  const auto* header = reinterpret_cast<const std::uint8_t*>(bytes.constData());
  const std::uint32_t fileLength = header[4] | (header[5] << 8) | (header[6] << 16) | (std::uint32_t(header[7]) << 24);
  if (fileLength < 8) bad("the movie's length is wrong");
  const QByteArray body = signature == "CWS" ? inflateBody(bytes, fileLength) : bytes.mid(8);
  Reader in(reinterpret_cast<const std::uint8_t*>(body.constData()), std::size_t(body.size()));
  const Rect stage = readRect(in);
  movie.xMin = stage.xMin;
  movie.yMin = stage.yMin;
  // Stage coordinates are twentieths of a pixel, rounded up: 11000 gives 550 pixels and 11001
  // gives 551.
  const double width = std::ceil((stage.xMax - stage.xMin) / 20.0), height = std::ceil((stage.yMax - stage.yMin) / 20.0);
  if (width < 1 || height < 1 || width > SwfMovie::maxStagePixels || height > SwfMovie::maxStagePixels) {
    bad("the movie's stage size is out of range");
  }
  movie.width = int(width);
  movie.height = int(height);
  // The low byte is the fraction: 0x0C00 is 3072, which gives 12 frames per second.
  movie.frameRate = in.u16() / 256.0;
  // Only the header's claim; the frames actually stored are counted by movie.frames and may
  // differ.
  movie.frameCount = in.u16();
  SwfFrame current;
  current.background = SwfColor{255, 255, 255, 255};
  std::size_t segmentBudget = SwfMovie::maxSegments;
  std::size_t placements = 0;
  // Running out of data between tags ends the movie just as an end tag does.
  while (in.remaining() >= 2) {
    const std::uint16_t codeAndLength = in.u16();
    // The upper ten bits are the code and the lower six the length: 0x0243 is code 9 with 3 bytes.
    // A length of 63 means that the real one follows in 32 bits.
    const int code = codeAndLength >> 6;
    std::size_t length = codeAndLength & 0x3F;
    if (length == 0x3F) length = in.u32();
    if (length > in.remaining()) bad("a tag runs past the end of the file");
    const std::size_t end = in.position() + length;
    // A reader limited to this tag makes an overrun throw instead of taking bytes of the next tag.
    // The outer reader stays at the tag's start meanwhile.
    Reader tag(reinterpret_cast<const std::uint8_t*>(body.constData()) + in.position(), length);
    switch (code) {
      case 0:
        return movie;
      case 1:
        if (movie.frames.size() >= SwfMovie::maxFrames) bad("the movie has too many frames");
        placements += current.displayList.size();
        if (placements > maxPlacements) bad("the movie places too many objects");
        // Copied rather than moved, because the next frame starts from this one's display list and
        // background.
        movie.frames.push_back(current);
        break;
      case 9:
        current.background = readColor(tag, false);
        break;
      case 2:
      case 22:
      case 32:
      case 83: {
        const int shapeVersion = code == 2 ? 1 : code == 22 ? 2 : code == 32 ? 3 : 4;
        const std::uint16_t id = tag.u16();
        readRect(tag);
        if (shapeVersion == 4) {
          readRect(tag);
          tag.u8();
        }
        SwfShape shape;
        ShapeReader(tag, shapeVersion, shape, segmentBudget).read();
        // Stored only once it is fully parsed; a repeated id replaces the earlier shape.
        movie.shapes[id] = std::move(shape);
        break;
      }
      case 4: {
        const std::uint16_t id = tag.u16();
        const std::uint16_t depth = tag.u16();
        current.displayList[depth] = SwfPlacement{id, readMatrix(tag)};
        break;
      }
      case 26: {
        const std::uint8_t flags = tag.u8();
        const std::uint16_t depth = tag.u16();
        // Starts from what already stands at the depth, so a tag that gives only a matrix moves
        // the object and keeps its character. An empty depth yields a default placement.
        SwfPlacement placement = current.displayList[depth];
        if (flags & 0x02) placement.character = tag.u16();
        if (flags & 0x04) placement.matrix = readMatrix(tag);
        current.displayList[depth] = placement;
        break;
      }
      case 5:
        // The character id is read and ignored, since the depth alone picks the entry. Removing
        // from an empty depth does nothing.
        tag.u16();
        current.displayList.erase(tag.u16());
        break;
      case 28:
        current.displayList.erase(tag.u16());
        break;
      default:
        break;
    }
    // Moves on by the declared length however much was parsed, which passes over unknown tags and
    // trailing fields left unread.
    in.skip(end - in.position());
  }
  return movie;
}

}  // namespace platform::standin
