#include "platform/BackgroundClose.h"

#include <system_error>
#include <utility>
#include <vector>

namespace platform {

namespace {

// This thread's innermost BackgroundClose.
BackgroundClose*& innermost() {
  thread_local BackgroundClose* current = nullptr;
  return current;
}

}  // namespace

BackgroundClose::BackgroundClose(std::size_t limit) : limit_(limit), outer_(innermost()) {
  try {
    thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
  } catch (const std::system_error&) {
    // No thread to be had: every descriptor closes on its caller's thread.
  }
  innermost() = this;
}

BackgroundClose::~BackgroundClose() {
  innermost() = outer_;
  if (thread_.joinable()) {
    thread_.request_stop();
    changed_.notify_all();
    thread_.join();
  }
}

std::size_t BackgroundClose::waiting() const {
  const std::lock_guard lock(mutex_);
  return waiting_.size() + closing_;
}

bool BackgroundClose::take(UniqueFd& fd) {
  if (!thread_.joinable()) return false;
  {
    const std::lock_guard lock(mutex_);
    if (waiting_.size() + closing_ >= limit_) return false;
    waiting_.push_back(std::move(fd));
  }
  changed_.notify_one();
  return true;
}

void BackgroundClose::run(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  for (;;) {
    // A stop still closes what was handed over: the destructor joins only
    // once the queue is empty.
    changed_.wait(lock, stop, [this] { return !waiting_.empty(); });
    if (waiting_.empty()) return;
    std::vector<UniqueFd> batch(std::make_move_iterator(waiting_.begin()),
                                          std::make_move_iterator(waiting_.end()));
    waiting_.clear();
    closing_ = batch.size();
    lock.unlock();
    batch.clear();  // the closes, with the lock released
    lock.lock();
    closing_ = 0;
  }
}

void closeInBackground(UniqueFd fd) {
  if (BackgroundClose* owner = innermost(); owner && owner->take(fd)) return;
  fd.close();
}

}  // namespace platform
