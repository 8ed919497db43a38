/*
 * Hands one block at a time to a helper thread through data_, size_ and busy_, all guarded by one
 * mutex.
 */
#include "engine/copy/BlockHasher.h"

namespace copyengine {

BlockHasher::BlockHasher(Md5Crc& hash) : hash_(hash), thread_([this](std::stop_token stop) { run(stop); }) {}

BlockHasher::~BlockHasher() {
  wait();
  thread_.request_stop();
  changed_.notify_all();
}

void BlockHasher::submit(const char* data, std::size_t size) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !busy_; });
  data_ = data;
  size_ = size;
  busy_ = true;
  changed_.notify_all();
}

void BlockHasher::wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !busy_; });
}

void BlockHasher::run(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (changed_.wait(lock, stop, [&] { return busy_; })) {
    const char* data = data_;
    const std::size_t size = size_;
    // Hashing runs unlocked while busy_ stays true, so submit() cannot replace the block, and once
    // wait() returns the hash includes it.
    lock.unlock();
    hash_.update(data, size);
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace copyengine
