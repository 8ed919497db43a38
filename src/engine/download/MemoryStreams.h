// Transfer streams over bytes in memory, for the small files the program
// keeps on FTP servers (the folder identity).
#pragma once

#include "engine/ftp/TransferStream.h"

#include <QByteArray>

#include <algorithm>

// Collects what is downloaded, up to a limit (a server cannot make it grow
// without bound); what lies beyond the limit is dropped.
class MemorySink final : public ftp::DownloadSink {
 public:
  explicit MemorySink(qsizetype limit) : limit_(limit) {}
  void seek(std::uint64_t offset) override { data_.truncate(qsizetype(std::min<std::uint64_t>(offset, std::uint64_t(limit_)))); }
  void write(const char* data, std::size_t size) override {
    const qsizetype room = limit_ - data_.size();
    if (room > 0) data_.append(data, std::min(room, qsizetype(size)));
  }
  const QByteArray& data() const { return data_; }

 private:
  qsizetype limit_;
  QByteArray data_;
};

class MemorySource final : public ftp::UploadSource {
 public:
  explicit MemorySource(QByteArray bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t size() const override { return std::uint64_t(bytes_.size()); }
  void seek(std::uint64_t offset) override { position_ = qsizetype(std::min<std::uint64_t>(offset, size())); }
  std::size_t read(char* buffer, std::size_t size) override {
    const qsizetype count = std::min(qsizetype(size), bytes_.size() - position_);
    std::copy_n(bytes_.constData() + position_, count, buffer);
    position_ += count;
    return std::size_t(count);
  }

 private:
  QByteArray bytes_;
  qsizetype position_ = 0;
};
