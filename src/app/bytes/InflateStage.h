// Raw inflate (no zlib or gzip wrapper, as zip items hold it) of the bytes
// written, passed on to the next stage in blocks of `outputBlock` bytes.
// Memory: one output block and zlib's state, whatever the ratio of the data.
// Used by one thread at a time.
#pragma once

#include "app/bytes/ByteStage.h"

#include <QByteArray>

#include <memory>

class InflateStage final : public ByteStage {
 public:
  enum class Fault {
    none,
    damaged,       // zlib found no valid deflate data
    trailingData,  // bytes came after the end of the stream
    unfinished,    // the input ended before the stream did
    next,          // the next stage refused its bytes
  };

  explicit InflateStage(ByteStage& next, qsizetype outputBlock = 16384);
  ~InflateStage() override;
  InflateStage(const InflateStage&) = delete;
  InflateStage& operator=(const InflateStage&) = delete;

  // False once the data or the next stage failed (see fault()).
  bool write(QByteArrayView bytes) override;
  // False unless the stream ended; then the next stage is finished.
  bool finish() override;
  Fault fault() const { return fault_; }

 private:
  struct Stream;
  ByteStage& next_;
  std::unique_ptr<Stream> stream_;
  QByteArray output_;
  bool ended_ = false;
  Fault fault_ = Fault::none;
};
