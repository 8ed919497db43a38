#include "platform/BackgroundClose.h"

#include <system_error>
#include <utility>

namespace platform {

namespace {

// This thread's innermost BackgroundClose.
BackgroundClose*& innermost() {
  thread_local BackgroundClose* current = nullptr;
  return current;
}

}  // namespace

BackgroundClose::BackgroundClose(std::size_t threads, std::size_t limit) : limit_(limit), outer_(innermost()) {
  try {
    for (std::size_t i = 0; i < threads; ++i) {
      threads_.emplace_back([this](std::stop_token stop) { run(std::move(stop)); });
    }
  } catch (const std::system_error&) {
    // No more threads to be had: the ones there (or the callers) close.
  }
  innermost() = this;
}

BackgroundClose::~BackgroundClose() {
  innermost() = outer_;
  for (std::jthread& thread : threads_) thread.request_stop();
  changed_.notify_all();
  threads_.clear();  // joins
}

std::size_t BackgroundClose::waiting() const {
  const std::lock_guard lock(mutex_);
  return waiting_.size() + closing_;
}

bool BackgroundClose::take(UniqueFd& fd) {
  {
    const std::lock_guard lock(mutex_);
    if (threads_.empty() || waiting_.size() + closing_ >= limit_) return false;
    waiting_.push_back(std::move(fd));
  }
  changed_.notify_one();
  return true;
}

void BackgroundClose::run(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  for (;;) {
    // A stop still closes what was handed over: the threads end only once
    // the queue is empty.
    changed_.wait(lock, stop, [this] { return !waiting_.empty(); });
    if (waiting_.empty()) return;
    UniqueFd fd = std::move(waiting_.front());
    waiting_.pop_front();
    ++closing_;
    lock.unlock();
    fd.close();
    lock.lock();
    --closing_;
  }
}

void closeInBackground(UniqueFd fd) {
  if (BackgroundClose* owner = innermost(); owner && owner->take(fd)) return;
  fd.close();
}

}  // namespace platform
