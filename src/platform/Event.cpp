#include "platform/Event.h"

#include <algorithm>
#include <chrono>

namespace platform {

// One waiting thread; events it waits on notify it when they are set.
struct Event::Waiter {
  std::mutex mutex;
  std::condition_variable wake;
  bool notified = false;

  void notify() {
    {
      std::lock_guard lock(mutex);
      notified = true;
    }
    wake.notify_one();
  }
};

Event::Event(bool manualReset, bool initiallySet) : manualReset_(manualReset), signalled_(initiallySet) {}

Event::~Event() = default;

void Event::set() {
  // Notify under our lock: a waiter that timed out removes itself (and leaves
  // its stack frame) only after taking this lock, so no notified waiter is gone.
  std::lock_guard lock(mutex_);
  signalled_ = true;
  for (Waiter* waiter : waiters_) waiter->notify();
}

void Event::reset() {
  std::lock_guard lock(mutex_);
  signalled_ = false;
}

bool Event::isSet() const {
  std::lock_guard lock(mutex_);
  return signalled_;
}

bool Event::tryConsume() {
  std::lock_guard lock(mutex_);
  if (!signalled_) return false;
  if (!manualReset_) signalled_ = false;
  return true;
}

void Event::addWaiter(Waiter* waiter) {
  std::lock_guard lock(mutex_);
  waiters_.push_back(waiter);
}

void Event::removeWaiter(Waiter* waiter) {
  std::lock_guard lock(mutex_);
  waiters_.erase(std::remove(waiters_.begin(), waiters_.end(), waiter), waiters_.end());
}

bool Event::wait(std::uint32_t timeoutMs) {
  Event* self = this;
  return waitAny(std::span<Event* const>(&self, 1), timeoutMs) == 0;
}

int Event::waitAny(std::span<Event* const> events, std::uint32_t timeoutMs) {
  Waiter waiter;
  for (Event* event : events) event->addWaiter(&waiter);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int result = timedOut;
  for (;;) {
    {
      // Clear before testing so that a set() after the test still wakes us.
      std::lock_guard lock(waiter.mutex);
      waiter.notified = false;
    }
    for (std::size_t i = 0; i < events.size() && result == timedOut; ++i) {
      if (events[i]->tryConsume()) result = static_cast<int>(i);
    }
    if (result != timedOut) break;
    std::unique_lock lock(waiter.mutex);
    if (timeoutMs == infinite) {
      waiter.wake.wait(lock, [&] { return waiter.notified; });
    } else if (!waiter.wake.wait_until(lock, deadline, [&] { return waiter.notified; })) {
      break;
    }
  }
  for (Event* event : events) event->removeWaiter(&waiter);
  return result;
}

}  // namespace platform
