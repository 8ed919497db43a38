/*
 * Ticks are read through one atomic pointer that starts at the monotonic system clock. ScopedClock
 * swaps it and restores the earlier one, so nested scopes must end in reverse order and each clock
 * must outlive its scope.
 */
#include "platform/Clock.h"

#include <atomic>
#include <ctime>

namespace platform {
namespace {

class SystemClock final : public Clock {
 public:
  std::uint64_t tickCount() const override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Fractions are cut off: 2 s and 345678901 ns give 2345.
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
  }
};

const SystemClock systemClock;
std::atomic<const Clock*> currentClock{&systemClock};

}  // namespace

std::uint64_t tickCount() { return currentClock.load(std::memory_order_acquire)->tickCount(); }

std::uint64_t ManualClock::tickCount() const {
  return now_.load();
}

void ManualClock::advance(std::uint64_t ms) { now_.fetch_add(ms); }

void ManualClock::set(std::uint64_t ms) { now_.store(ms); }

ScopedClock::ScopedClock(const Clock& clock) : previous_(currentClock.exchange(&clock)) {}

ScopedClock::~ScopedClock() { currentClock.store(previous_); }

}  // namespace platform
