/*
 * Carries out the writes of a chain's stages: to a descriptor, to several stages, up to a limit,
 * or into a CRC-32. A false result travels back up the chain to the reader.
 */
#include "app/bytes/ByteStages.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

bool DescriptorSink::write(QByteArrayView bytes) {
  const char* data = bytes.data();
  auto size = static_cast<std::size_t>(bytes.size());
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return false;
    }
    // A descriptor may take only part of the bytes; the loop goes on with the rest.
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

TeeStage::TeeStage(std::initializer_list<ByteStage*> stages) {
  std::copy_if(stages.begin(), stages.end(), std::back_inserter(stages_), [](ByteStage* s) { return s != nullptr; });
}

bool TeeStage::write(QByteArrayView bytes) {
  return std::all_of(stages_.begin(), stages_.end(), [&](ByteStage* s) { return s->write(bytes); });
}

bool TeeStage::finish() {
  bool good = true;
  // finish() stands first, so every stage is ended even after one failed.
  for (ByteStage* s : stages_) good = s->finish() && good;
  return good;
}

bool LimitStage::write(QByteArrayView bytes) {
  const auto size = static_cast<std::uint64_t>(bytes.size());
  // With a limit of 10, writes of 6 and 4 pass and one more byte fails; left_ cannot wrap below 0.
  if (size > left_) {
    exceeded_ = true;
    return false;
  }
  left_ -= size;
  return next_.write(bytes);
}

bool Crc32Stage::write(QByteArrayView bytes) {
  // zlib takes the length as uInt; the pump's blocks are far below that.
  const auto* data = reinterpret_cast<const Bytef*>(bytes.data());
  for (qsizetype left = bytes.size(); left > 0;) {
    const auto n = static_cast<uInt>(std::min<qsizetype>(left, 1 << 30));
    crc_ = static_cast<std::uint32_t>(::crc32(crc_, data, n));
    data += n;
    left -= n;
  }
  bytes_ += static_cast<std::uint64_t>(bytes.size());
  return true;
}
