#include "app/TraceBatch.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

TraceBatch::TraceBatch(const QString& path) : path_(QFile::encodeName(path)), writer_([this] { run(); }) {}

TraceBatch::~TraceBatch() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  writer_.join();
  closeFile();
}

void TraceBatch::add(const QByteArray& line) {
  const auto size = static_cast<std::size_t>(line.size());
  std::unique_lock lock(mutex_);
  addedBytes_ += size;
  Buffer& buffer = buffers_[gathering_.load()];
  std::size_t used = buffer.used.load(std::memory_order_relaxed);
  if (direct_ || used + size > bufferSize) {
    // After a crash (what was gathered is written already), or the writer is
    // a whole buffer behind: the caller writes, after what came before.
    batchWritten_.wait(lock, [&] { return !writing_; });
    if (!direct_) writeGathered(lock, false);
    writeBytes(file(), line.constData(), size);
    writtenBytes_ += size;
    return;
  }
  std::memcpy(buffer.bytes.get() + used, line.constData(), size);
  buffer.used.store(used + size, std::memory_order_release);
  if (used == 0) wake_.notify_one();
}

void TraceBatch::flush() {
  std::unique_lock lock(mutex_);
  const std::uint64_t target = addedBytes_;
  // After a crash every line is written by its caller.
  if (direct_ || writtenBytes_ >= target) return;
  flushWanted_ = true;
  wake_.notify_one();
  batchWritten_.wait(lock, [&] { return writtenBytes_ >= target; });
}

void TraceBatch::close() {
  flush();
  std::unique_lock lock(mutex_);
  batchWritten_.wait(lock, [&] { return !writing_; });
  closeFile();
}

void TraceBatch::writeForCrash() {
  if (direct_.exchange(true)) return;
  const int fd = fd_.load() >= 0 ? fd_.load() : ::open(path_.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const Buffer& buffer = buffers_[gathering_.load()];
  writeBytes(fd, buffer.bytes.get(), buffer.used.load(std::memory_order_acquire));
  if (fd != fd_.load()) ::close(fd);
}

void TraceBatch::run() {
  std::unique_lock lock(mutex_);
  const auto gathered = [&] { return buffers_[gathering_.load()].used.load(std::memory_order_relaxed); };
  for (;;) {
    batchWritten_.notify_all();
    wake_.wait(lock, [&] { return stop_ || flushWanted_ || gathered() > 0; });
    // A moment for the lines that follow the first one to join its batch.
    if (!stop_ && !flushWanted_) {
      wake_.wait_for(lock, gatherTime, [&] { return stop_ || flushWanted_ || gathered() > bufferSize / 2; });
    }
    // After a crash the callers write, and what was gathered is written.
    if (direct_) return;
    flushWanted_ = false;
    writeGathered(lock, true);
    if (stop_ && gathered() == 0) return;
  }
}

void TraceBatch::writeGathered(std::unique_lock<std::mutex>& lock, bool unlocked) {
  const int index = gathering_.load();
  Buffer& buffer = buffers_[index];
  const std::size_t size = buffer.used.load(std::memory_order_relaxed);
  if (size == 0) {
    batchWritten_.notify_all();
    return;
  }
  const int fd = file();
  if (unlocked) {
    // Lines go into the other buffer while this one is written.
    gathering_.store(index ^ 1);
    writing_ = true;
    lock.unlock();
    writeBytes(fd, buffer.bytes.get(), size);
    lock.lock();
    writing_ = false;
  } else {
    writeBytes(fd, buffer.bytes.get(), size);
  }
  buffer.used.store(0, std::memory_order_relaxed);
  writtenBytes_ += size;
  batchWritten_.notify_all();
}

int TraceBatch::file() {
  if (fd_.load() < 0) fd_.store(::open(path_.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  return fd_.load();
}

void TraceBatch::writeBytes(int fd, const char* bytes, std::size_t size) const {
  // A log that cannot be written costs only its lines.
  while (fd >= 0 && size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

void TraceBatch::closeFile() {
  const int fd = fd_.exchange(-1);
  if (fd >= 0) ::close(fd);
}
