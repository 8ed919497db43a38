#include "engine/quorvane/GzipReader.h"

#include <zlib.h>

namespace {

constexpr unsigned char flagHeaderCrc = 0x02;
constexpr unsigned char flagExtra = 0x04;
constexpr unsigned char flagName = 0x08;
constexpr unsigned char flagComment = 0x10;
constexpr unsigned char flagsReserved = 0xE0;
constexpr int fixedHeaderSize = 10;
constexpr qsizetype blockSize = 4096;

quint32 readLE32(const QByteArray& bytes, qsizetype at) {
  return static_cast<quint32>(static_cast<unsigned char>(bytes[at])) |
         static_cast<quint32>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
         static_cast<quint32>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
         static_cast<quint32>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

}  // namespace

struct GzipReader::Inflater {
  z_stream stream{};
  bool open = false;

  bool reset() {
    if (open) return inflateReset(&stream) == Z_OK;
    open = inflateInit2(&stream, -MAX_WBITS) == Z_OK;
    return open;
  }
  ~Inflater() {
    if (open) inflateEnd(&stream);
  }
};

GzipReader::GzipReader(qint64 outputLimit) : inflater_(std::make_unique<Inflater>()), outputLimit_(outputLimit) {}

bool GzipReader::appendOutput(const char* data, qsizetype size) {
  if (size > outputLimit_ - output_.size()) {
    failed_ = true;
    limitExceeded_ = true;
    return false;
  }
  output_.append(data, size);
  return true;
}
GzipReader::~GzipReader() = default;

void GzipReader::write(QByteArrayView data) {
  if (failed_ || stage_ == Stage::done) return;
  if (stage_ == Stage::passThrough) {
    appendOutput(data.data(), data.size());
    return;
  }
  pending_.append(data);
  for (;;) {
    switch (stage_) {
      case Stage::magic:
        if (pending_.size() < 2) return;
        if (static_cast<unsigned char>(pending_[0]) != 0x1F || static_cast<unsigned char>(pending_[1]) != 0x8B) {
          if (sawMember_) {
            // Bytes after a complete member that are not another member end the stream.
            stage_ = Stage::done;
            return;
          }
          stage_ = Stage::passThrough;
          appendOutput(pending_.constData(), pending_.size());
          pending_.clear();
          return;
        }
        stage_ = Stage::header;
        break;
      case Stage::header:
        if (!parseHeader()) return;
        break;
      case Stage::body:
        inflateBody();
        if (stage_ == Stage::body || failed_) return;
        break;
      case Stage::trailer:
        if (!readTrailer()) return;
        break;
      case Stage::passThrough:
      case Stage::done:
        return;
    }
  }
}

// Consumes the header once it is complete; false while more input is needed.
bool GzipReader::parseHeader() {
  if (pending_.size() < fixedHeaderSize) return false;
  const auto method = static_cast<unsigned char>(pending_[2]);
  const auto flags = static_cast<unsigned char>(pending_[3]);
  if (method != Z_DEFLATED || (flags & flagsReserved)) {
    failed_ = true;
    return false;
  }
  qsizetype at = fixedHeaderSize;
  if (flags & flagExtra) {
    if (pending_.size() < at + 2) return false;
    const qsizetype extra = static_cast<unsigned char>(pending_[at]) | static_cast<unsigned char>(pending_[at + 1]) << 8;
    at += 2 + extra;
    if (pending_.size() < at) return false;
  }
  for (const unsigned char textFlag : {flagName, flagComment}) {
    if (!(flags & textFlag)) continue;
    const qsizetype end = pending_.indexOf('\0', at);
    if (end < 0) return false;
    at = end + 1;
  }
  if (flags & flagHeaderCrc) {
    at += 2;
    if (pending_.size() < at) return false;
  }
  pending_.remove(0, at);
  if (!inflater_->reset()) {
    failed_ = true;
    return false;
  }
  memberCrc_ = crc32(0, nullptr, 0);
  memberLength_ = 0;
  stage_ = Stage::body;
  return true;
}

void GzipReader::inflateBody() {
  z_stream& zs = inflater_->stream;
  zs.next_in = reinterpret_cast<Bytef*>(pending_.data());
  zs.avail_in = static_cast<uInt>(pending_.size());
  unsigned char block[blockSize];
  int result = Z_OK;
  do {
    zs.next_out = block;
    zs.avail_out = sizeof block;
    result = inflate(&zs, Z_NO_FLUSH);
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
      failed_ = true;
      break;
    }
    const auto produced = static_cast<uInt>(sizeof block - zs.avail_out);
    if (!appendOutput(reinterpret_cast<const char*>(block), produced)) break;
    memberCrc_ = crc32(memberCrc_, block, produced);
    memberLength_ += produced;
  } while (result == Z_OK && (zs.avail_in > 0 || zs.avail_out == 0));
  pending_.remove(0, pending_.size() - static_cast<qsizetype>(zs.avail_in));
  if (result == Z_STREAM_END) stage_ = Stage::trailer;
}

bool GzipReader::readTrailer() {
  if (pending_.size() < 8) return false;
  if (readLE32(pending_, 0) != memberCrc_) {
    failed_ = true;
    return false;
  }
  pending_.remove(0, 8);
  sawMember_ = true;
  stage_ = Stage::magic;
  return true;
}

bool GzipReader::finish() {
  if (stage_ == Stage::magic && !sawMember_) {
    // A reply shorter than the magic cannot be gzip.
    appendOutput(pending_.constData(), pending_.size());
    pending_.clear();
    stage_ = Stage::passThrough;
  }
  const bool complete = stage_ == Stage::passThrough || stage_ == Stage::done || (stage_ == Stage::magic && sawMember_);
  if (!complete) failed_ = true;
  return !failed_;
}

QByteArray GzipReader::decode(QByteArrayView data, bool* ok) {
  GzipReader reader;
  reader.write(data);
  const bool good = reader.finish();
  if (ok) *ok = good;
  return reader.output();
}
