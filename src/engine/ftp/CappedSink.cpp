/*
 * Counts what a download delivers and throws before a chunk that would pass the limit reaches the
 * next sink.
 */
#include "engine/ftp/CappedSink.h"

#include "app/CWException.h"

#include <algorithm>

namespace ftp {

CappedSink::CappedSink(DownloadSink& next, std::uint64_t limit, QString name)
    : next_(next), limit_(limit), name_(std::move(name)) {}

void CappedSink::seek(std::uint64_t offset) {
  // Bytes already there from a resumed transfer count towards the limit.
  received_ = offset;
  next_.seek(offset);
}

void CappedSink::write(const char* data, std::size_t size) {
  // With limit 100 and 90 received, 20 more are refused. The inner min keeps the subtraction from
  // wrapping when a resume starts beyond the limit: 120 received leaves room for 0.
  if (size > limit_ - std::min(limit_, received_)) {
    throwW("%s is larger than %llu bytes and was refused", name_, static_cast<unsigned long long>(limit_));
  }
  received_ += size;
  next_.write(data, size);
}

std::uint64_t downloadCap(std::uint64_t announced, std::uint64_t limit) {
  return announced > 0 ? std::min(announced, limit) : limit;
}

}  // namespace ftp
