// The threads DeflateStage compresses its blocks on, started once for a run
// of items (a whole archive). Each keeps its zlib state and output buffer
// from block to block: a block costs no thread start, no zlib set-up and no
// fresh memory (a new thread and state per block spent more time growing
// and trimming heaps, page by page, than compressing on a busy machine).
// Blocks are taken in the order they come; any thread may call compress().
#pragma once

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class DeflatePool {
 public:
  using Compressed = std::future<std::optional<QByteArray>>;

  explicit DeflatePool(int level, unsigned threads = defaultThreads());
  // Compresses what is queued, then ends the threads.
  ~DeflatePool();
  DeflatePool(const DeflatePool&) = delete;
  DeflatePool& operator=(const DeflatePool&) = delete;

  // `data` as raw deflate primed with `dictionary` (at most 32 KiB): ended
  // with a sync flush on a byte border, or finished when `last`. Nothing
  // when zlib fails.
  Compressed compress(QByteArray dictionary, QByteArray data, bool last);
  unsigned threads() const { return unsigned(threads_.size()); }

  // The cores the process may run on, at most 8.
  static unsigned defaultThreads();

 private:
  struct Block {
    QByteArray dictionary;
    QByteArray data;
    bool last = false;
    std::promise<std::optional<QByteArray>> result;
  };
  void run();

  const int level_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<Block> queue_;
  bool ending_ = false;
  std::vector<std::thread> threads_;
};
