/*
 * Moves bytes through a ring in which queued_ slots from head_ on are full and the one after them
 * is being filled. The caller gets that slot from freeSlot() and publishes it with
 * queueFilledSlot(). Slots leave through passOnHead(), called by run() on the helper and by
 * helpUntil() on the caller. After a failure the queued slots still leave the ring, but without
 * going downstream, so that nobody waits forever.
 */
#include "app/bytes/ThreadedStage.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

ThreadedStage::ThreadedStage(ByteStage& downstream, std::size_t slotSize, std::size_t slotCount)
    : downstream_(downstream),
      slotSize_(std::max<std::size_t>(slotSize, 1)),
      slots_(std::max<std::size_t>(slotCount, 2)),
      memory_(new char[slotSize_ * slots_]),
      lengths_(slots_, 0),
      thread_([this](std::stop_token stop) { run(stop); }) {}

ThreadedStage::~ThreadedStage() {
  {
    std::lock_guard lock(mutex_);
    failed_ = true;  // what is still queued is skipped
  }
  // thread_ is the last member and so is destroyed, and joined, first: the helper is gone before
  // the mutex and the slot memory it uses.
  thread_.request_stop();
  changed_.notify_all();
}

template <class Done>
void ThreadedStage::helpUntil(std::unique_lock<std::mutex>& lock, Done done) {
  while (!done()) {
    if (!passing_ && queued_ > 0) {
      passOnHead(lock);
    } else {
      changed_.wait(lock, [&] { return done() || (!passing_ && queued_ > 0); });
    }
  }
}

std::optional<std::size_t> ThreadedStage::freeSlot() {
  std::unique_lock lock(mutex_);
  helpUntil(lock, [&] { return queued_ < slots_ || failed_; });
  if (failed_) return std::nullopt;
  // With 4 slots, head_ 3 and 2 queued, slots 3 and 0 are full and slot 1 is filled next. Passing
  // a slot on raises head_ and lowers queued_, so the slot being filled stays the same.
  return (head_ + queued_) % slots_;
}

char* ThreadedStage::reserve(std::size_t size) {
  reserved_ = nullptr;
  // A reserved slot is queued from its first byte, so one that already holds copied bytes cannot
  // be handed out.
  if (size > slotSize_ || filling_ > 0) return nullptr;
  const std::optional<std::size_t> slot = freeSlot();
  if (!slot) return nullptr;
  char* const start = memory_.get() + *slot * slotSize_;
  reserved_ = start;
  return start;
}

bool ThreadedStage::write(QByteArrayView bytes) {
  const char* data = bytes.data();
  auto left = static_cast<std::size_t>(bytes.size());
  // The reservation is forgotten whatever the address: a write from elsewhere is copied into that
  // same slot.
  if (std::exchange(reserved_, nullptr) == data && left > 0) {
    // Read into the slot already: queue it as it is.
    filling_ = left;
    queueFilledSlot();
    left = 0;
  }
  while (left > 0) {
    const std::optional<std::size_t> free = freeSlot();
    if (!free) return false;
    const std::size_t slot = *free;
    const std::size_t take = std::min(left, slotSize_ - filling_);
    std::memcpy(memory_.get() + slot * slotSize_ + filling_, data, take);
    filling_ += take;
    data += take;
    left -= take;
    if (filling_ == slotSize_) queueFilledSlot();
  }
  std::lock_guard lock(mutex_);
  return !failed_;
}

void ThreadedStage::queueFilledSlot() {
  std::lock_guard lock(mutex_);
  lengths_[(head_ + queued_) % slots_] = filling_;
  ++queued_;
  filling_ = 0;
  changed_.notify_all();
}

bool ThreadedStage::finish() {
  if (filling_ > 0) queueFilledSlot();
  {
    std::unique_lock lock(mutex_);
    helpUntil(lock, [&] { return queued_ == 0 && !passing_; });
    if (failed_) return false;
  }
  return downstream_.finish();
}

QString ThreadedStage::failure() {
  std::lock_guard lock(mutex_);
  return failure_;
}

void ThreadedStage::passOnHead(std::unique_lock<std::mutex>& lock) {
  const std::size_t slot = head_;
  const bool skip = failed_;
  passing_ = true;
  lock.unlock();
  bool good = skip;
  QString thrown;
  try {
    good = good || downstream_.write(QByteArrayView(memory_.get() + slot * slotSize_,
                                                     static_cast<qsizetype>(lengths_[slot])));
  } catch (const std::exception& e) {
    good = false;
    thrown = QString::fromLocal8Bit(e.what());
  }
  lock.lock();
  if (!good) {
    failed_ = true;
    if (failure_.isEmpty()) failure_ = thrown;
  }
  // Only now is the slot given up. While it was being written it still counted as queued, so
  // freeSlot() could not offer it for filling.
  head_ = (head_ + 1) % slots_;
  --queued_;
  passing_ = false;
  changed_.notify_all();
}

void ThreadedStage::run(std::stop_token stop) {
  // The wait returns the condition itself, even after a stop request, so the loop ends only when
  // nothing is left to pass on.
  std::unique_lock lock(mutex_);
  while (changed_.wait(lock, stop, [&] { return queued_ > 0 && !passing_; })) passOnHead(lock);
}
