// Hashes blocks on a helper thread while the copy loop writes the same block
// and reads the next one, so the md5 (the slowest stage) overlaps the I/O.
// One block is in flight at a time; submit() waits for the previous one.
#pragma once

#include "app/Md5Crc.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

namespace copyengine {

class BlockHasher {
 public:
  explicit BlockHasher(Md5Crc& hash);
  // Waits for the block in flight, then stops the thread.
  ~BlockHasher();
  BlockHasher(const BlockHasher&) = delete;
  BlockHasher& operator=(const BlockHasher&) = delete;

  // The bytes must stay unchanged until the next submit() or wait() returns.
  void submit(const char* data, std::size_t size);
  void wait();

 private:
  void run(std::stop_token stop);

  Md5Crc& hash_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  bool busy_ = false;
  std::jthread thread_;
};

}  // namespace copyengine
