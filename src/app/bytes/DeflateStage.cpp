/*
 * Gathers written bytes into blocks and hands each to the pool, putting the future into output_ in
 * stream order. A block's zlib error shows up later, through output_.
 */
#include "app/bytes/DeflateStage.h"

#include <algorithm>
#include <utility>

namespace {

constexpr qsizetype dictionarySize = 32 * 1024;

}  // namespace

DeflateStage::DeflateStage(ByteStage& next, DeflatePool& pool)
    : next_(&next), pool_(pool), own_(std::in_place, next, 2 * std::size_t(pool.threads())), output_(*own_) {
  pending_.reserve(blockSize);
}

DeflateStage::DeflateStage(OrderedOutput& output, DeflatePool& pool) : pool_(pool), output_(output) {
  pending_.reserve(blockSize);
}

bool DeflateStage::startBlock(bool last) {
  // Taken before pending_ is moved away; this block goes out with the dictionary_ kept from the
  // one before.
  QByteArray dictionary = pending_.right(dictionarySize);
  const bool queued =
      output_.put(pool_.compress(std::exchange(dictionary_, std::move(dictionary)), std::exchange(pending_, {}), last));
  pending_.reserve(blockSize);
  return queued;
}

bool DeflateStage::write(QByteArrayView bytes) {
  while (!bytes.isEmpty()) {
    const qsizetype take = std::min(bytes.size(), blockSize - pending_.size());
    pending_.append(bytes.first(take));
    bytes = bytes.sliced(take);
    if (pending_.size() < blockSize) break;
    if (!startBlock(false)) return false;
  }
  return !output_.failed();
}

bool DeflateStage::finish() {
  // Queued even when pending_ is empty, as the stream needs its final block.
  if (!startBlock(true)) return false;
  if (!next_) return true;
  return output_.drain() && next_->finish();
}
