// The lines of a log gathered in memory and appended by a writer thread of
// their own: one write for what a few milliseconds brought, instead of one
// write per line under the log's lock (a dozen lines for every file on the
// busiest road, and the threads that traced them waited for each other).
//
// Promises:
// - Lines reach the file in the order `add` was called, at most `gatherTime`
//   after the first of a batch was added (sooner when much is gathered).
// - `flush` returns when every line added before it is in the file.
// - A crash loses nothing gathered: `writeForCrash` writes it with write(2)
//   alone (async-signal-safe, no lock, no allocation), and from then on every
//   line is written by its caller. A batch that was on its way at that moment
//   may be written twice; a hard kill (SIGKILL) loses what was gathered.
// - Lines longer than a buffer, and lines added while the writer is a whole
//   buffer behind, are written by their caller (after what is gathered).
//
// Locks: the batch lock guards the gathering buffer's position, the file and
// the counters; the writer writes a batch without it.
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class TraceBatch {
 public:
  static constexpr std::size_t bufferSize = 1 << 20;
  static constexpr std::chrono::milliseconds gatherTime{5};

  explicit TraceBatch(const QString& path);
  // Writes what is gathered and ends the writer.
  ~TraceBatch();
  TraceBatch(const TraceBatch&) = delete;
  TraceBatch& operator=(const TraceBatch&) = delete;

  // `line` with its line end.
  void add(const QByteArray& line);
  void flush();
  // Flushes and closes the file; the next batch opens the path again (a log
  // renamed aside gets a new file).
  void close();
  // From a fault handler: writes what is gathered, and every line after it
  // directly. Async-signal-safe.
  void writeForCrash();

 private:
  struct Buffer {
    std::unique_ptr<char[]> bytes{new char[bufferSize]};
    std::atomic<std::size_t> used{0};
  };

  void run();
  // Writes the gathering buffer; called with the lock held, which it lets go
  // during the write when `unlocked` (the writer) and keeps otherwise.
  void writeGathered(std::unique_lock<std::mutex>& lock, bool unlocked);
  // Opens the file when it is not; under the lock.
  int file();
  void writeBytes(int fd, const char* bytes, std::size_t size) const;
  void closeFile();

  const QByteArray path_;
  std::mutex mutex_;
  std::condition_variable wake_;     // lines gathered, a flush asked for, or the end
  std::condition_variable batchWritten_;
  Buffer buffers_[2];
  std::atomic<int> gathering_{0};
  std::atomic<int> fd_{-1};
  std::atomic<bool> direct_{false};
  bool writing_ = false;
  bool flushWanted_ = false;
  bool stop_ = false;
  std::uint64_t addedBytes_ = 0;    // since the start
  std::uint64_t writtenBytes_ = 0;  // of them, written (or given up)
  std::thread writer_;
};
