// A shared, immutable value that several threads read while one swaps it.
// Unlike a bare std::atomic<std::shared_ptr>, it copies: a copy shares the
// value the original holds at that moment, so records holding one keep their
// compiler-made copy constructor and assignment.
#pragma once

#include <atomic>
#include <memory>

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

  std::shared_ptr<const T> load() const { return value_.load(); }
  void store(std::shared_ptr<const T> value) { value_.store(std::move(value)); }

 private:
  std::atomic<std::shared_ptr<const T>> value_;
};
