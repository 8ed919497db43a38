/*
 * Keeps futures and callables in one queue and empties it only from the front, so a finished block
 * behind an unfinished one stays where it is. Both put() forms append and then pass on whatever is
 * ready, while drain() also waits for the rest. The first failure stops all passing on until
 * reset().
 */
#include "app/bytes/OrderedOutput.h"

#include <algorithm>
#include <chrono>
#include <utility>

OrderedOutput::OrderedOutput(ByteStage& next, std::size_t limit) : next_(next), limit_(std::max<std::size_t>(limit, 1)) {}

OrderedOutput::~OrderedOutput() { reset(); }

void OrderedOutput::reset() {
  for (Piece& piece : queue_) {
    if (auto* block = std::get_if<DeflatePool::Compressed>(&piece)) block->wait();
  }
  queue_.clear();
  blocks_ = 0;
  failed_ = false;
}

bool OrderedOutput::passOnOldest() {
  Piece piece = std::move(queue_.front());
  queue_.pop_front();
  if (auto* step = std::get_if<Step>(&piece)) {
    if (!(*step)()) failed_ = true;
    return !failed_;
  }
  --blocks_;
  const std::optional<QByteArray> compressed = std::get<DeflatePool::Compressed>(piece).get();
  if (!compressed || !next_.write(*compressed)) failed_ = true;
  return !failed_;
}

void OrderedOutput::passOnReady() {
  while (!failed_ && !queue_.empty()) {
    const auto* block = std::get_if<DeflatePool::Compressed>(&queue_.front());
    // A zero timeout only polls the future. A step has none to wait for, so it runs as soon as it
    // reaches the front.
    if (block && block->wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    passOnOldest();
  }
}

bool OrderedOutput::put(DeflatePool::Compressed block) {
  if (failed_) return false;
  queue_.emplace_back(std::move(block));
  // The new block counts at once: with a limit of 2, a third block makes the loop wait for the
  // oldest, running the steps queued ahead of it on the way.
  ++blocks_;
  while (!failed_ && blocks_ > limit_) passOnOldest();
  passOnReady();
  return !failed_;
}

bool OrderedOutput::put(Step step) {
  if (failed_) return false;
  queue_.emplace_back(std::move(step));
  passOnReady();
  return !failed_;
}

bool OrderedOutput::drain() {
  while (!failed_ && !queue_.empty()) passOnOldest();
  return !failed_;
}
