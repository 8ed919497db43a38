/*
 * Compresses blocks on worker threads fed from one queue. compress() pairs each block with a
 * promise, queues it and wakes one thread; run() takes blocks in order, compresses them outside
 * the lock and fulfils the promise. Results can become ready out of order, so the caller must keep
 * the futures in sequence. mutex_ guards queue_ and ending_.
 */
#include "app/bytes/DeflatePool.h"

#include <zlib.h>

#include <sched.h>

#include <algorithm>

namespace {

// One block through a deflate state of the thread's own, reset for it.
std::optional<QByteArray> compressBlock(z_stream& stream, QByteArray& buffer, const QByteArray& dictionary,
                                        const QByteArray& data, bool last) {
  // Forgets the block before; the dictionary must be set after this and before any input.
  if (deflateReset(&stream) != Z_OK) return std::nullopt;
  if (!dictionary.isEmpty() &&
      deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(dictionary.constData()),
                           static_cast<uInt>(dictionary.size())) != Z_OK) {
    return std::nullopt;
  }
  // deflateBound covers the finished stream; a sync flush adds at most 5 more.
  const auto bound = static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(data.size()))) + 16;
  if (buffer.size() < bound) buffer.resize(bound);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
  stream.avail_out = static_cast<uInt>(buffer.size());
  const int status = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
  // A sync flush is complete only if output room is left; a full buffer could mean that bytes are
  // still held back.
  const bool done = last ? status == Z_STREAM_END : (status == Z_OK && stream.avail_in == 0 && stream.avail_out > 0);
  if (!done) return std::nullopt;
  return QByteArray(buffer.constData(), buffer.size() - static_cast<qsizetype>(stream.avail_out));
}

}  // namespace

unsigned DeflatePool::defaultThreads() {
  // The cores this process may run on (taskset, a container's CPU set), not
  // all the machine has: more threads than those only wait for each other.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const unsigned cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? unsigned(CPU_COUNT(&allowed))
                                                                             : std::thread::hardware_concurrency();
  // hardware_concurrency() may return 0 when it cannot tell; that becomes 1.
  return std::clamp(cores, 1u, 8u);
}

DeflatePool::DeflatePool(int level, unsigned threads) : level_(level) {
  for (unsigned i = 0; i < std::max(threads, 1u); ++i) threads_.emplace_back([this] { run(); });
}

DeflatePool::~DeflatePool() {
  {
    // Set under the lock, or a thread that just tested the condition could miss the wake-up and
    // never be joined.
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  queued_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

DeflatePool::Compressed DeflatePool::compress(QByteArray dictionary, QByteArray data, bool last) {
  Block block{std::move(dictionary), std::move(data), last, {}};
  // Taken before the block moves into the queue, where a thread may use it at once.
  Compressed result = block.result.get_future();
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(block));
  }
  queued_.notify_one();
  return result;
}

void DeflatePool::run() {
  z_stream stream{};
  const bool ready = deflateInit2(&stream, level_, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  QByteArray buffer;
  for (;;) {
    Block block;
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [this] { return ending_ || !queue_.empty(); });
      // Empty here means ending_ is set, so blocks still queued are compressed first.
      if (queue_.empty()) break;
      block = std::move(queue_.front());
      queue_.pop_front();
    }
    block.result.set_value(ready ? compressBlock(stream, buffer, block.dictionary, block.data, block.last)
                                 : std::nullopt);
  }
  if (ready) deflateEnd(&stream);
}
