// Raw deflate (no zlib or gzip wrapper, as zip items hold it) of the bytes
// written, passed on to the next stage in order.
//
// The input is cut into blocks of 128 KiB that are compressed on up to
// `threads` helper threads at once, each primed with the 32 KiB before it as
// its dictionary and ended with a sync flush (the last one with the final
// block), so that their concatenation is one valid deflate stream. The price
// is a few bytes per block and matches that start afresh at block borders.
// Memory: at most `threads` blocks in flight, whatever the length. An input
// shorter than one block is compressed on the caller's thread.
// Used by one thread at a time.
#pragma once

#include "app/bytes/ByteStage.h"

#include <QByteArray>

#include <deque>
#include <future>
#include <optional>

class DeflateStage final : public ByteStage {
 public:
  static constexpr qsizetype blockSize = 128 * 1024;

  DeflateStage(ByteStage& next, int level, unsigned threads = defaultThreads());
  // Waits for the blocks still being compressed; their output is dropped.
  ~DeflateStage() override;
  DeflateStage(const DeflateStage&) = delete;
  DeflateStage& operator=(const DeflateStage&) = delete;

  // False once zlib or the next stage failed.
  bool write(QByteArrayView bytes) override;
  bool finish() override;

  // The cores the process may run on, at most 8.
  static unsigned defaultThreads();

 private:
  using Compressed = std::future<std::optional<QByteArray>>;
  void startBlock(bool last);
  bool passOnOldest();

  ByteStage& next_;
  const int level_;
  const std::size_t maxInFlight_;
  QByteArray pending_;
  QByteArray dictionary_;
  std::deque<Compressed> inFlight_;
  bool failed_ = false;
};
