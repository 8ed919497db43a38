/*
 * Copies from a borrowed byte view at a 32-bit position that read() advances and seek() moves.
 */
#include "app/bytes/MemoryStream.h"

#include <algorithm>
#include <cstring>

std::uint32_t CMemoryStream::read(void* buffer, std::uint32_t size) {
  // A seek may have put the position past the end, where the unsigned subtraction below would wrap
  // to a huge count.
  if (position_ >= this->size()) return 0;
  const std::uint32_t n = std::min(size, this->size() - position_);
  std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += n;
  return n;
}

bool CMemoryStream::seek(std::int64_t offset, int origin, std::uint64_t* newPosition) {
  std::uint32_t base;
  switch (static_cast<Origin>(origin)) {
    case Origin::Begin: base = 0; break;
    case Origin::Current: base = position_; break;
    case Origin::End: base = size(); break;
    default: return false;
  }
  position_ = base + static_cast<std::uint32_t>(offset);
  if (newPosition) *newPosition = position_;
  return true;
}
