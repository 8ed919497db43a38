// A shared, immutable value that several threads read while one swaps it.
// Unlike a bare std::atomic<std::shared_ptr>, it copies: a copy shares the
// value the original holds at that moment, so records holding one keep their
// compiler-made copy constructor and assignment.
//
// The pointer is guarded by a mutex held for a pointer copy only: the
// library's atomic<shared_ptr> of GCC 12 locks by a bit of its own that
// ThreadSanitizer cannot see, so every reader of a swapped value would be
// reported.
#pragma once

#include <memory>
#include <mutex>

template <typename T>
class SharedSnapshot {
 public:
  SharedSnapshot() = default;
  explicit SharedSnapshot(std::shared_ptr<const T> value) : value_(std::move(value)) {}
  SharedSnapshot(const SharedSnapshot& other) : value_(other.load()) {}
  SharedSnapshot& operator=(const SharedSnapshot& other) {
    if (this != &other) store(other.load());
    return *this;
  }

  std::shared_ptr<const T> load() const {
    const std::lock_guard lock(mutex_);
    return value_;
  }
  void store(std::shared_ptr<const T> value) {
    {
      const std::lock_guard lock(mutex_);
      value_.swap(value);
    }
    // The value replaced goes with `value`, after the lock is let go.
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const T> value_;
};
