#include "app/bytes/DeflateStage.h"

#include <zlib.h>

#include <sched.h>

#include <algorithm>
#include <thread>

namespace {

constexpr qsizetype dictionarySize = 32 * 1024;

// One block as raw deflate: sync-flushed (ends on a byte border, not final)
// or, for the last block, finished.
std::optional<QByteArray> compressBlock(int level, const QByteArray& dictionary, const QByteArray& data, bool last) {
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
  const auto end = [&] { deflateEnd(&stream); };
  if (!dictionary.isEmpty() &&
      deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(dictionary.constData()),
                           static_cast<uInt>(dictionary.size())) != Z_OK) {
    end();
    return std::nullopt;
  }
  // deflateBound covers the finished stream; a sync flush adds at most 5 more.
  QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(data.size()))) + 16, Qt::Uninitialized);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
  const bool done = last ? status == Z_STREAM_END : (status == Z_OK && stream.avail_in == 0 && stream.avail_out > 0);
  out.truncate(out.size() - static_cast<qsizetype>(stream.avail_out));
  end();
  if (!done) return std::nullopt;
  return out;
}

}  // namespace

unsigned DeflateStage::defaultThreads() {
  // The cores this process may run on (taskset, a container's CPU set), not
  // all the machine has: more threads than those only wait for each other.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const unsigned cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? unsigned(CPU_COUNT(&allowed))
                                                                             : std::thread::hardware_concurrency();
  return std::clamp(cores, 1u, 8u);
}

DeflateStage::DeflateStage(ByteStage& next, int level, unsigned threads)
    : next_(next), level_(level), maxInFlight_(std::max(threads, 1u)) {
  pending_.reserve(blockSize);
}

DeflateStage::~DeflateStage() {
  for (Compressed& block : inFlight_) block.wait();
}

void DeflateStage::startBlock(bool last) {
  // Small inputs (the whole item in one block) need no helper thread.
  const auto policy = inFlight_.empty() && last ? std::launch::deferred : std::launch::async;
  inFlight_.push_back(std::async(policy, compressBlock, level_, dictionary_, pending_, last));
  dictionary_ = pending_.right(dictionarySize);
  pending_.clear();
  pending_.reserve(blockSize);
}

bool DeflateStage::passOnOldest() {
  const std::optional<QByteArray> compressed = inFlight_.front().get();
  inFlight_.pop_front();
  if (!compressed || !next_.write(*compressed)) failed_ = true;
  return !failed_;
}

bool DeflateStage::write(QByteArrayView bytes) {
  while (!bytes.isEmpty() && !failed_) {
    const qsizetype take = std::min(bytes.size(), blockSize - pending_.size());
    pending_.append(bytes.first(take));
    bytes = bytes.sliced(take);
    if (pending_.size() < blockSize) break;
    startBlock(false);
    if (inFlight_.size() >= maxInFlight_) passOnOldest();
  }
  return !failed_;
}

bool DeflateStage::finish() {
  if (failed_) return false;
  startBlock(true);
  while (!inFlight_.empty()) {
    if (!passOnOldest()) return false;
  }
  return next_.finish();
}
