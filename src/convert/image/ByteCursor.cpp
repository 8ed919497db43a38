/*
 * Reads bytes and numbers from a byte view, checking the remaining length before touching data or
 * position. A failed read also leaves the caller's value unchanged.
 */
#include "convert/image/ByteCursor.h"

namespace image {

std::uint16_t readShortAt(const char* at, bool bigEndian) {
  // Unsigned bytes are needed: a signed char of 0xFF would spread its sign over the result.
  const auto* b = reinterpret_cast<const std::uint8_t*>(at);
  // Bytes 01 02 give 258 in big-endian order and 513 in little-endian order.
  return bigEndian ? std::uint16_t(b[0] << 8 | b[1]) : std::uint16_t(b[1] << 8 | b[0]);
}

std::uint32_t readDwordAt(const char* at, bool bigEndian) {
  const auto* b = reinterpret_cast<const std::uint8_t*>(at);
  return bigEndian ? std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3]
                   : std::uint32_t(b[3]) << 24 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[1]) << 8 | b[0];
}

bool ByteCursor::seek(std::int64_t position) {
  // The end itself is allowed and leaves nothing to read. Checking the 64-bit value first keeps
  // the cast below from cutting it.
  if (position < 0 || position > bytes_.size()) return false;
  position_ = qsizetype(position);
  return true;
}

bool ByteCursor::skip(std::int64_t count) {
  if (count < 0 || count > remaining()) return false;
  position_ += qsizetype(count);
  return true;
}

bool ByteCursor::readByte(std::uint8_t& value) {
  if (remaining() < 1) return false;
  value = std::uint8_t(bytes_[position_]);
  position_ += 1;
  return true;
}

bool ByteCursor::readShort(std::uint16_t& value) {
  if (remaining() < 2) return false;
  value = readShortAt(bytes_.data() + position_, bigEndian_);
  position_ += 2;
  return true;
}

bool ByteCursor::readDword(std::uint32_t& value) {
  if (remaining() < 4) return false;
  value = readDwordAt(bytes_.data() + position_, bigEndian_);
  position_ += 4;
  return true;
}

bool ByteCursor::take(std::int64_t count, QByteArrayView& value) {
  if (count < 0 || count > remaining()) return false;
  // The view points into the cursor's bytes, so it is valid only as long as they are.
  value = bytes_.sliced(position_, qsizetype(count));
  position_ += qsizetype(count);
  return true;
}

}  // namespace image
