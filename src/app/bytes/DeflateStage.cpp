#include "app/bytes/DeflateStage.h"

#include <algorithm>
#include <utility>

namespace {

constexpr qsizetype dictionarySize = 32 * 1024;

}  // namespace

DeflateStage::DeflateStage(ByteStage& next, DeflatePool& pool)
    : next_(next), pool_(pool), maxInFlight_(2 * std::size_t(pool.threads())) {
  pending_.reserve(blockSize);
}

DeflateStage::~DeflateStage() {
  for (DeflatePool::Compressed& block : inFlight_) block.wait();
}

void DeflateStage::startBlock(bool last) {
  QByteArray dictionary = pending_.right(dictionarySize);
  inFlight_.push_back(pool_.compress(std::exchange(dictionary_, std::move(dictionary)), std::exchange(pending_, {}), last));
  pending_.reserve(blockSize);
}

bool DeflateStage::passOnOldest() {
  const std::optional<QByteArray> compressed = inFlight_.front().get();
  inFlight_.pop_front();
  if (!compressed || !next_.write(*compressed)) failed_ = true;
  return !failed_;
}

bool DeflateStage::write(QByteArrayView bytes) {
  while (!bytes.isEmpty() && !failed_) {
    const qsizetype take = std::min(bytes.size(), blockSize - pending_.size());
    pending_.append(bytes.first(take));
    bytes = bytes.sliced(take);
    if (pending_.size() < blockSize) break;
    startBlock(false);
    if (inFlight_.size() >= maxInFlight_) passOnOldest();
  }
  return !failed_;
}

bool DeflateStage::finish() {
  if (failed_) return false;
  startBlock(true);
  while (!inFlight_.empty()) {
    if (!passOnOldest()) return false;
  }
  return next_.finish();
}
