/*
 * Reads blocks from a descriptor into a stage until the end, a refusal or an error. outcome.bytes
 * grows only after the stage has accepted a block and also gives the next read offset within a
 * range, so short reads leave no gap.
 */
#include "app/bytes/BytePump.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <unistd.h>

namespace {

ssize_t readSome(int fd, char* data, std::size_t size, const std::optional<std::uint64_t>& at) {
  for (;;) {
    // A signal can interrupt a read before it yields a byte; it is tried again.
    const ssize_t n = at ? ::pread(fd, data, size, static_cast<off_t>(*at)) : ::read(fd, data, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

}  // namespace

PumpOutcome pumpBytes(int fd, ByteStage& stage, const PumpControl& control) {
  PumpOutcome outcome;
  const std::size_t blockSize = std::max<std::size_t>(control.blockSize, 4096);
  std::unique_ptr<char[]> own;
  const std::optional<ByteRange>& range = control.range;
  for (;;) {
    std::size_t want = blockSize;
    std::optional<std::uint64_t> at;
    if (range) {
      const std::uint64_t left = range->length - outcome.bytes;
      if (left == 0) break;
      // A range of 10000 bytes in 4096-byte blocks asks for 4096, 4096 and 1808.
      want = static_cast<std::size_t>(std::min<std::uint64_t>(left, blockSize));
      at = range->offset + outcome.bytes;
    }
    if (control.keepGoing && !control.keepGoing()) {
      outcome.stopped = true;
      return outcome;
    }
    // Read straight into the stage's buffer where it offers one.
    char* buffer = stage.reserve(blockSize);
    if (!buffer) {
      // Allocated once, at the first block the stage has no buffer for, and used again after that.
      if (!own) own.reset(new char[blockSize]);
      buffer = own.get();
    }
    const ssize_t n = readSome(fd, buffer, want, at);
    if (n < 0) {
      outcome.error = errno;
      outcome.readFailed = true;
      return outcome;
    }
    if (n == 0) {
      if (!range) break;
      outcome.endedEarly = true;
      return outcome;
    }
    if (!stage.write(QByteArrayView(buffer, n))) {
      outcome.stageFailed = true;
      return outcome;
    }
    outcome.bytes += static_cast<std::uint64_t>(n);
    if (control.progress) control.progress(outcome.bytes);
  }
  outcome.stageFailed = !stage.finish();
  return outcome;
}
