/*
 * Appends each chunk whole or throws; subtracting from the limit avoids overflow in the size
 * check.
 */
#include "pdf/CappedBuffer.h"

namespace pdf {

void CappedBuffer::write(unsigned char const* data, size_t length) {
  if (exceeded_ || length > limit_ - std::size_t(bytes_.size())) {
    exceeded_ = true;
    throw StreamTooLarge(limit_);
  }
  bytes_.append(reinterpret_cast<const char*>(data), qsizetype(length));
}

}  // namespace pdf
