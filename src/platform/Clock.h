// The millisecond tick count of the whole program. It is 64-bit and never
// wraps, so timers compare ticks directly. Tests replace the clock with
// ScopedClock to move time forward by hand (for instance across 2^32 ms).
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::uint64_t tickCount() const = 0;
};

// Milliseconds since the clock's epoch (system start for the real clock).
std::uint64_t tickCount();

// A clock whose time only moves when told to.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::uint64_t start = 0) : now_(start) {}
  std::uint64_t tickCount() const override;
  void advance(std::uint64_t ms);
  void set(std::uint64_t ms);

 private:
  std::atomic<std::uint64_t> now_;
};

// Replaces the program clock for its lifetime.
class ScopedClock {
 public:
  explicit ScopedClock(const Clock& clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  const Clock* previous_;
};

}  // namespace platform
