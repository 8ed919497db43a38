// A read position over bytes that never leaves them: every read says whether
// the bytes were there, and a read that would pass the end moves nothing.
// The numbers of image files come in either byte order, chosen per cursor.
#pragma once

#include <QByteArrayView>

#include <cstdint>

namespace image {

class ByteCursor {
 public:
  explicit ByteCursor(QByteArrayView bytes, bool bigEndian = true) : bytes_(bytes), bigEndian_(bigEndian) {}

  QByteArrayView bytes() const { return bytes_; }
  qsizetype position() const { return position_; }
  qsizetype size() const { return bytes_.size(); }
  qsizetype remaining() const { return bytes_.size() - position_; }
  bool bigEndian() const { return bigEndian_; }
  void setBigEndian(bool bigEndian) { bigEndian_ = bigEndian; }

  // False (position unchanged) when `position` lies beyond the end.
  bool seek(std::int64_t position);
  bool skip(std::int64_t count);

  bool readByte(std::uint8_t& value);
  bool readShort(std::uint16_t& value);
  bool readDword(std::uint32_t& value);
  // The next `count` bytes without a copy.
  bool take(std::int64_t count, QByteArrayView& value);

 private:
  QByteArrayView bytes_;
  bool bigEndian_;
  qsizetype position_ = 0;
};

// Numbers at a place the caller has checked.
std::uint16_t readShortAt(const char* at, bool bigEndian);
std::uint32_t readDwordAt(const char* at, bool bigEndian);

}  // namespace image
