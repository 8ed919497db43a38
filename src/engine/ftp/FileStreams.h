// Upload sources and download sinks over local files, each optionally
// feeding the bytes it moves into a ByteStage (for hashing on the way, e.g.
// Md5Crc). The caller owns the stage and calls its finish(); a stage that
// fails ends the transfer like a file error.
#pragma once

#include "app/bytes/ByteStage.h"
#include "engine/ftp/TransferStream.h"

#include <QFile>

namespace ftp {

class FileSource final : public UploadSource {
 public:
  // Opens the file read-only; throws CWException "File error : %s %s".
  explicit FileSource(const QString& path, ByteStage* stage = nullptr);
  std::uint64_t size() const override;
  void seek(std::uint64_t offset) override;
  std::size_t read(char* buffer, std::size_t size) override;

 private:
  QFile file_;
  ByteStage* stage_;
};

class FileSink final : public DownloadSink {
 public:
  // Opens (creates) the file for writing; nothing is truncated before seek().
  explicit FileSink(const QString& path, ByteStage* stage = nullptr);
  // Drops what lies beyond `offset`, so a resumed file never keeps stale bytes.
  void seek(std::uint64_t offset) override;
  void write(const char* data, std::size_t size) override;
  void flush();

 private:
  QFile file_;
  ByteStage* stage_;
};

}  // namespace ftp
