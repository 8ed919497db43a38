// Runs a stage on a helper thread, so that a slow stage (the md5 of a copy)
// overlaps the caller's reads and writes. write() copies the bytes into a
// ring of fixed slots and returns. Memory: slots x slotSize, whatever the
// length of the stream.
//
// The downstream stage takes the slots in order, one at a time, on whichever
// thread is free: the caller, when it would otherwise wait (every slot
// queued, or finish()) and the helper is not inside a slot, passes the next
// slot on itself. So the caller sleeps only while the helper works on a
// slot, and on a machine whose cores are all busy, where the helper may not
// run for a while, the stream still moves at the speed of one thread.
//
// An exception the downstream stage throws on the helper is caught there: the
// stage then counts as failed and failure() says why (the caller's thread
// turns it into its own error; a thread must not end the process).
//
// Locking: mutex_ guards head_, queued_, passing_, lengths_, failed_ and
// failure_. The slot being filled is (head_ + queued_) % slots: no thread
// passes it on, so the caller fills it without the lock; queued slots are
// passed on by the thread that set passing_.
#pragma once

#include "app/bytes/ByteStage.h"

#include <QString>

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
  // Why the downstream stage failed, when it threw; empty otherwise.
  QString failure();

 private:
  void queueFilledSlot();
  // Passes the oldest queued slot downstream, with the lock released meanwhile.
  void passOnHead(std::unique_lock<std::mutex>& lock);
  // Waits until `done` holds, passing slots on while the helper is not.
  template <class Done>
  void helpUntil(std::unique_lock<std::mutex>& lock, Done done);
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
  bool passing_ = false;  // a thread is inside downstream_ with the head slot
  bool failed_ = false;
  QString failure_;
  std::jthread thread_;  // last: starts after everything it uses
};
