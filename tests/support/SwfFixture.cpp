/*
 * Packs bits into a byte buffer and builds a complete movie from them: header, background tag,
 * then shape, placement and show tags for each frame, and an end tag. rect() and shape() lay out
 * the bit-level records through Bits, and tag() puts code and length before a finished body.
 * makeSwf() assembles the body first, because the file header needs its length, and compresses it
 * last.
 */
#include "support/SwfFixture.h"

#include <zlib.h>

namespace testsupport {
namespace {

class Bits {
 public:
  // Writes the highest bit first; used_ counts the bits taken in the last byte, and 0 means the
  // next bit opens a new one. put(5, 3) on an empty buffer leaves the byte 0xA0 and used_ at 3.
  void put(std::uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      if (used_ == 0) bytes_.append('\0');
      if ((value >> i) & 1) bytes_[bytes_.size() - 1] = char(bytes_.back() | (0x80 >> used_));
      used_ = (used_ + 1) % 8;
    }
  }
  // Keeps the low bits of the two's complement: -20 in 17 bits becomes 131052. count must stay
  // below 32 for the shift.
  void putSigned(std::int32_t value, int count) { put(std::uint32_t(value) & ((1u << count) - 1), count); }
  void align() { used_ = 0; }
  void u8(int value) {
    align();
    bytes_.append(char(value));
  }
  void u16(int value) {
    u8(value & 0xFF);
    u8((value >> 8) & 0xFF);
  }
  const QByteArray& bytes() const { return bytes_; }

 private:
  QByteArray bytes_;
  int used_ = 0;
};

constexpr int coordinateBits = 17;  // twips up to 65535

void rect(Bits& b, int xMin, int xMax, int yMin, int yMax) {
  b.align();
  b.put(coordinateBits, 5);
  for (int v : {xMin, xMax, yMin, yMax}) b.putSigned(v, coordinateBits);
  b.align();
}

QByteArray tag(int code, const QByteArray& body) {
  Bits b;
  // Six low bits set announce a 32-bit length after the code, whatever the body's size. Code 9
  // gives 0x027F, stored as 7F 02.
  b.u16((code << 6) | 0x3F);
  QByteArray out = b.bytes();
  const auto length = std::uint32_t(body.size());
  for (int i = 0; i < 4; ++i) out.append(char((length >> (8 * i)) & 0xFF));
  return out + body;
}

// A rectangle shape filled with style 1 on the edges' right side.
QByteArray shape(int id, const SwfRectangle& r) {
  const int x0 = r.left * 20, y0 = r.top * 20, x1 = r.right * 20, y1 = r.bottom * 20;
  Bits b;
  b.u16(id);
  rect(b, x0, x1, y0, y1);
  b.u8(1);  // one fill style
  b.u8(0x00);
  b.u8(int((r.rgb >> 16) & 0xFF));
  b.u8(int((r.rgb >> 8) & 0xFF));
  b.u8(int(r.rgb & 0xFF));
  b.u8(0);  // no line styles
  b.put(1, 4);
  b.put(0, 4);
  // Move to the top left, fill style 1 on the right (clockwise).
  b.put(0, 1);
  b.put(0x05, 5);  // fill style 1 and move to
  b.put(coordinateBits, 5);
  b.putSigned(x0, coordinateBits);
  b.putSigned(y0, coordinateBits);
  b.put(1, 1);  // fill style 1 (one bit per index)
  const auto straight = [&](int dx, int dy) {
    b.put(1, 1);  // edge
    b.put(1, 1);  // straight
    // The format stores the width less two, so 17 goes in as 15, the largest value four bits hold;
    // coordinateBits cannot grow further.
    b.put(coordinateBits - 2, 4);
    b.put(1, 1);  // general line
    b.putSigned(dx, coordinateBits);
    b.putSigned(dy, coordinateBits);
  };
  straight(x1 - x0, 0);
  straight(0, y1 - y0);
  straight(x0 - x1, 0);
  straight(0, y0 - y1);
  b.put(0, 6);  // end of shape
  return b.bytes();
}

}  // namespace

QByteArray makeSwf(const std::vector<std::vector<SwfRectangle>>& frames, const SwfFixtureOptions& options) {
  Bits header;
  rect(header, 0, options.width * 20, 0, options.height * 20);
  header.u16(options.frameRate << 8);
  header.u16(int(frames.size()));
  QByteArray body = header.bytes();
  Bits background;
  background.u8(int((options.background >> 16) & 0xFF));
  background.u8(int((options.background >> 8) & 0xFF));
  background.u8(int(options.background & 0xFF));
  body += tag(9, background.bytes());
  int id = 0;
  for (const auto& frame : frames) {
    // Clears what the previous frame placed, since the display list carries over. Rectangles take
    // depths from 1 up, so eight per frame is the most this loop clears.
    for (int depth = 1; depth <= 8; ++depth) {
      Bits remove;
      remove.u16(depth);
      body += tag(28, remove.bytes());
    }
    int depth = 0;
    for (const SwfRectangle& r : frame) {
      body += tag(2, shape(++id, r));
      Bits place;
      place.u8(0x06);  // character and matrix
      place.u16(++depth);
      place.u16(id);
      place.put(0, 1);
      place.put(0, 1);
      place.put(0, 5);  // no translation
      body += tag(26, place.bytes());
    }
    body += tag(1, {});
  }
  body += tag(0, {});
  // Counts the eight header bytes plus the uncompressed body, also in a compressed movie.
  const auto length = std::uint32_t(body.size() + 8);
  QByteArray swf(options.compressed ? "CWS" : "FWS");
  swf.append(char(8));
  for (int i = 0; i < 4; ++i) swf.append(char((length >> (8 * i)) & 0xFF));
  if (!options.compressed) return swf + body;
  uLongf size = compressBound(uLong(body.size()));
  QByteArray packed(qsizetype(size), '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(body.constData()),
           uLong(body.size()));
  packed.truncate(qsizetype(size));
  return swf + packed;
}

}  // namespace testsupport
