#include "app/bytes/InflateStage.h"

#include <zlib.h>

struct InflateStage::Stream {
  z_stream z{};
  bool ready = false;
  Stream() { ready = inflateInit2(&z, -MAX_WBITS) == Z_OK; }
  ~Stream() {
    if (ready) inflateEnd(&z);
  }
};

InflateStage::InflateStage(ByteStage& next, qsizetype outputBlock)
    : next_(next), stream_(std::make_unique<Stream>()), output_(std::max<qsizetype>(outputBlock, 1024), Qt::Uninitialized) {
  if (!stream_->ready) fault_ = Fault::damaged;
}

InflateStage::~InflateStage() = default;

bool InflateStage::write(QByteArrayView bytes) {
  if (fault_ != Fault::none) return false;
  if (bytes.isEmpty()) return true;
  if (ended_) {
    fault_ = Fault::trailingData;
    return false;
  }
  z_stream& z = stream_->z;
  // zlib takes the length as uInt; the pump's blocks are far below that.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  // Until the input is used up and zlib holds no more output for it.
  do {
    z.next_out = reinterpret_cast<Bytef*>(output_.data());
    z.avail_out = static_cast<uInt>(output_.size());
    const int status = inflate(&z, Z_SYNC_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
      fault_ = Fault::damaged;
      return false;
    }
    const qsizetype produced = output_.size() - static_cast<qsizetype>(z.avail_out);
    if (produced > 0 && !next_.write(QByteArrayView(output_.constData(), produced))) {
      fault_ = Fault::next;
      return false;
    }
    ended_ = status == Z_STREAM_END;
    // Z_BUF_ERROR: nothing more to do with what has come so far.
    if (ended_ || status == Z_BUF_ERROR) break;
  } while (z.avail_in > 0 || z.avail_out == 0);
  if (ended_ && z.avail_in > 0) {
    fault_ = Fault::trailingData;
    return false;
  }
  return true;
}

bool InflateStage::finish() {
  if (fault_ != Fault::none) return false;
  if (!ended_) {
    fault_ = Fault::unfinished;
    return false;
  }
  if (!next_.finish()) {
    fault_ = Fault::next;
    return false;
  }
  return true;
}
