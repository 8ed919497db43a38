// The small stages of the byte pipeline (see ByteStage.h and BytePump.h).
#pragma once

#include "app/bytes/ByteStage.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

// Writes every byte to a descriptor it does not own; error() is the errno of
// the write that failed.
class DescriptorSink final : public ByteStage {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) {}
  bool write(QByteArrayView bytes) override;
  bool finish() override { return error_ == 0; }
  int error() const { return error_; }

 private:
  int fd_;
  int error_ = 0;
};

// Passes the bytes to a function (the archive's own writer, a buffer).
class FunctionSink final : public ByteStage {
 public:
  explicit FunctionSink(std::function<bool(QByteArrayView)> take) : take_(std::move(take)) {}
  bool write(QByteArrayView bytes) override { return take_(bytes); }
  bool finish() override { return true; }

 private:
  std::function<bool(QByteArrayView)> take_;
};

// Writes the same bytes into several stages, in the order given; null
// entries are skipped, so optional stages need no second chain. The first
// stage's reserved buffer is the tee's.
class TeeStage final : public ByteStage {
 public:
  TeeStage(std::initializer_list<ByteStage*> stages);
  bool write(QByteArrayView bytes) override;
  bool finish() override;
  char* reserve(std::size_t size) override { return stages_.empty() ? nullptr : stages_.front()->reserve(size); }

 private:
  std::vector<ByteStage*> stages_;
};

// Passes the bytes on while no more than `limit` came in all; the write that
// goes beyond fails and passes nothing on (a stream that lies about its
// length, an archive item inflating beyond its stated size).
class LimitStage final : public ByteStage {
 public:
  LimitStage(ByteStage& next, std::uint64_t limit) : next_(next), left_(limit) {}
  bool write(QByteArrayView bytes) override;
  bool finish() override { return next_.finish(); }
  bool exceeded() const { return exceeded_; }

 private:
  ByteStage& next_;
  std::uint64_t left_;
  bool exceeded_ = false;
};

// The CRC-32 (as zlib computes it) and the count of the bytes written.
class Crc32Stage final : public ByteStage {
 public:
  bool write(QByteArrayView bytes) override;
  bool finish() override { return true; }
  std::uint32_t crc() const { return crc_; }
  std::uint64_t bytes() const { return bytes_; }

 private:
  std::uint32_t crc_ = 0;
  std::uint64_t bytes_ = 0;
};
