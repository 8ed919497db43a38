// The locked containers of the process-wide lists. Each list owns its lock;
// every change is made under it. Users that walk a list hold the lock for the
// walk (the lock is recursive, since list operations nest inside such walks).
// Lock order: the active-files lock before any list lock.
#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

// A list of owned records with a second list and a changed mark (the waiting
// files, the item-code lists).
template <class T>
class lockedList {
 public:
  void enterC() { mutex_.lock(); }
  void leaveC() { mutex_.unlock(); }
  std::recursive_mutex& mutex() { return mutex_; }

  // Under the lock.
  T& append(std::unique_ptr<T> record) {
    std::lock_guard lock(mutex_);
    records.push_back(std::move(record));
    changed = true;
    return *records.back();
  }
  // Removes and deletes the record at `index`; false when there is none.
  bool removeAt(std::size_t index) {
    std::lock_guard lock(mutex_);
    if (index >= records.size()) return false;
    records.erase(records.begin() + std::ptrdiff_t(index));
    changed = true;
    return true;
  }

  // Walk or change these only while holding the lock.
  std::vector<std::unique_ptr<T>> records;
  std::vector<std::unique_ptr<T>> second;
  bool changed = false;

 private:
  std::recursive_mutex mutex_;
};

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
