// Raw deflate (no zlib or gzip wrapper, as zip items hold it) of the bytes
// written, passed on to the next stage in order.
//
// The input is cut into blocks of 128 KiB that are compressed on the
// pool's threads, each primed with the 32 KiB before it as its dictionary
// and ended with a sync flush (the last one with the final block), so that
// their concatenation is one valid deflate stream. The price is a few bytes
// per block and matches that start afresh at block borders. Up to two
// blocks per pool thread are in flight, so the threads find the next block
// ready while the caller reads and passes on output; memory stays at that,
// whatever the length.
//
// Over a shared OrderedOutput the blocks join those of the streams queued
// before, and finish() only queues the last block: the caller can start the
// next stream while this one's last blocks are still being compressed.
// Used by one thread at a time.
#pragma once

#include "app/bytes/ByteStage.h"
#include "app/bytes/DeflatePool.h"
#include "app/bytes/OrderedOutput.h"

#include <QByteArray>

#include <optional>

class DeflateStage final : public ByteStage {
 public:
  static constexpr qsizetype blockSize = 128 * 1024;

  // The stream alone: finish() passes on every block and finishes `next`.
  DeflateStage(ByteStage& next, DeflatePool& pool);
  // One stream of several in `output`: finish() queues the last block.
  DeflateStage(OrderedOutput& output, DeflatePool& pool);
  // Waits for the blocks still being compressed; their output is dropped.
  ~DeflateStage() override = default;
  DeflateStage(const DeflateStage&) = delete;
  DeflateStage& operator=(const DeflateStage&) = delete;

  // False once zlib or the next stage failed.
  bool write(QByteArrayView bytes) override;
  bool finish() override;

 private:
  bool startBlock(bool last);

  ByteStage* next_ = nullptr;
  DeflatePool& pool_;
  std::optional<OrderedOutput> own_;
  OrderedOutput& output_;
  QByteArray pending_;
  QByteArray dictionary_;
};
