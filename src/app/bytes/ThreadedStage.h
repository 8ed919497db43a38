// Runs a stage on a helper thread, so that a slow stage (the md5 of a copy)
// overlaps the caller's reads and writes. write() copies the bytes into a
// ring of fixed slots and returns; it waits only while every slot is still
// queued. Memory: slots x slotSize, whatever the length of the stream.
//
// Locking: mutex_ guards head_, queued_, lengths_ and failed_. The slot being
// filled is (head_ + queued_) % slots: the helper never touches it, so the
// caller fills it without the lock; queued slots belong to the helper.
#pragma once

#include "app/bytes/ByteStage.h"

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class ThreadedStage final : public ByteStage {
 public:
  explicit ThreadedStage(ByteStage& downstream, std::size_t slotSize = 1 << 20, std::size_t slotCount = 4);
  // Stops the helper; bytes it has not passed on yet are dropped.
  ~ThreadedStage() override;
  ThreadedStage(const ThreadedStage&) = delete;
  ThreadedStage& operator=(const ThreadedStage&) = delete;

  // False once the downstream stage failed.
  bool write(QByteArrayView bytes) override;
  // Waits until every byte went downstream, then finishes it (on this thread).
  bool finish() override;
  // A free slot to read into: written back through write(), it is queued
  // without a copy. Waits while every slot is queued.
  char* reserve(std::size_t size) override;

 private:
  void queueFilledSlot();
  // The slot being filled once one is free; nothing after a failure.
  std::optional<std::size_t> freeSlot();
  void run(std::stop_token stop);

  ByteStage& downstream_;
  const std::size_t slotSize_;
  const std::size_t slots_;
  const std::unique_ptr<char[]> memory_;
  std::vector<std::size_t> lengths_;
  std::size_t filling_ = 0;      // bytes in the slot being filled (caller only)
  const char* reserved_ = nullptr;  // handed out by reserve() (caller only)

  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::size_t head_ = 0;
  std::size_t queued_ = 0;
  bool failed_ = false;
  std::jthread thread_;  // last: starts after everything it uses
};
