// Closing the last descriptor of a deleted file frees its blocks, and on a
// file system mounted with online discard (ext4 `discard`) that close waits
// until the disk has discarded them: about 1.3 ms for a 1 MB file here, more
// while others write to the disk. While a BackgroundClose lives on a thread,
// closeInBackground() hands such descriptors to threads of the
// BackgroundClose's own, so the thread that deleted the file goes on with
// its next one; with none on the thread, the descriptor closes at once.
// Several threads, because the disk takes several discards at once: under
// a neighbour's writes one thread fell behind the deletions.
//
// Only for descriptors opened for reading: their close reports nothing a
// caller must act on. At most `limit` descriptors wait; beyond that the
// caller closes its own, so descriptors and memory stay bounded when the
// disk is slower than the deletions. The destructor closes the waiting ones
// and joins the threads.
//
// Locking: mutex_ guards waiting_ and closing_.
#pragma once

#include "platform/UniqueFd.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class BackgroundClose {
 public:
  explicit BackgroundClose(std::size_t threads = 4, std::size_t limit = 64);
  ~BackgroundClose();
  BackgroundClose(const BackgroundClose&) = delete;
  BackgroundClose& operator=(const BackgroundClose&) = delete;

  // Descriptors handed over and not closed yet.
  std::size_t waiting() const;

 private:
  friend void closeInBackground(UniqueFd fd);
  // False when the queue is full (or no thread could be started).
  bool take(UniqueFd& fd);
  void run(std::stop_token stop);

  const std::size_t limit_;
  BackgroundClose* outer_;
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  std::deque<UniqueFd> waiting_;
  std::size_t closing_ = 0;  // descriptors the threads took from waiting_ and are closing
  std::vector<std::jthread> threads_;  // last: start after everything they use
};

// Closes `fd` (a descriptor opened for reading) on the innermost
// BackgroundClose of this thread, or here and now when there is none or
// its queue is full.
void closeInBackground(UniqueFd fd);

}  // namespace platform
