// Passes blocks compressed on a DeflatePool to the next stage in the order
// they were queued, with steps of the caller's between them (a zip writer's
// item headers), so that a caller can go on reading the next item while the
// last blocks of the one before are still being compressed. At most `limit`
// blocks are in flight: queuing one more first passes on the oldest, waiting
// for it if need be. Blocks and steps already done are passed on at once.
// Used by one thread at a time.
#pragma once

#include "app/bytes/ByteStage.h"
#include "app/bytes/DeflatePool.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <variant>

class OrderedOutput {
 public:
  // Run in its place in the order; false fails the output.
  using Step = std::function<bool()>;

  OrderedOutput(ByteStage& next, std::size_t limit);
  // Waits for the blocks still being compressed; their output is dropped.
  ~OrderedOutput();
  OrderedOutput(const OrderedOutput&) = delete;
  OrderedOutput& operator=(const OrderedOutput&) = delete;

  // False once a block could not be compressed, the next stage refused one
  // or a step failed; nothing is passed on after that.
  bool put(DeflatePool::Compressed block);
  bool put(Step step);
  // Passes on everything queued.
  bool drain();
  // Drops everything queued (after the blocks in flight are done) and takes
  // new pieces again.
  void reset();
  bool failed() const { return failed_; }

 private:
  using Piece = std::variant<DeflatePool::Compressed, Step>;
  bool passOnOldest();
  // Passes on what needs no waiting.
  void passOnReady();

  ByteStage& next_;
  const std::size_t limit_;
  std::deque<Piece> queue_;
  std::size_t blocks_ = 0;
  bool failed_ = false;
};
