// A locked list of pointers. It owns its lock; every change is made under it.
// Users that walk the list hold the lock for the walk (the lock is recursive,
// since list operations nest inside such walks).
// Lock order: the active-files lock before any list lock.
#pragma once

#include <algorithm>
#include <mutex>
#include <vector>

// A list of pointers to records owned elsewhere.
template <class T>
class lockedPtrList {
 public:
  void append(T* pointer) {
    std::lock_guard lock(mutex_);
    pointers_.push_back(pointer);
  }
  // Removes every occurrence.
  void removeAll(T* pointer) {
    std::lock_guard lock(mutex_);
    std::erase(pointers_, pointer);
  }
  bool contains(T* pointer) const {
    std::lock_guard lock(mutex_);
    return std::find(pointers_.begin(), pointers_.end(), pointer) != pointers_.end();
  }
  // A copy taken under the lock.
  std::vector<T*> snapshot() const {
    std::lock_guard lock(mutex_);
    return pointers_;
  }
  std::recursive_mutex& mutex() { return mutex_; }

 private:
  mutable std::recursive_mutex mutex_;
  std::vector<T*> pointers_;
};
