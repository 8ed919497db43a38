// A read-only stream over bytes the caller owns (no copy, no ownership):
// hands XML texts, mails and images that lie in memory to readers that take
// a stream. The bytes must stay valid and unchanged while it is read.
#pragma once

#include <QByteArrayView>

#include <cstdint>

class CMemoryStream {
 public:
  enum class Origin { Begin = 0, Current = 1, End = 2 };

  void attach(QByteArrayView bytes) {
    bytes_ = bytes;
    position_ = 0;
  }

  // Copies what is left up to `size` bytes; 0 at or beyond the end.
  std::uint32_t read(void* buffer, std::uint32_t size);
  // The position may lie beyond the end (later reads give 0 bytes). Only the
  // low 32 bits of the offset count, as positions are 32-bit. False for an
  // unknown origin, which leaves the position unchanged.
  bool seek(std::int64_t offset, int origin, std::uint64_t* newPosition = nullptr);

  std::uint32_t position() const { return position_; }
  std::uint32_t size() const { return static_cast<std::uint32_t>(bytes_.size()); }

 private:
  QByteArrayView bytes_;
  std::uint32_t position_ = 0;
};
