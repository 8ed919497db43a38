// What an FTP transfer reads from and writes to. The client positions the
// stream at the restart offset once, then moves bytes in order; hashing,
// counting and progress are ByteStages (app/bytes/ByteStage.h) a stream passes the
// bytes through.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

namespace ftp {

// Data to upload. Throws CWException when the underlying file fails.
class UploadSource {
 public:
  virtual ~UploadSource() = default;
  virtual std::uint64_t size() const = 0;
  virtual void seek(std::uint64_t offset) = 0;
  // Up to `size` bytes; 0 at the end.
  virtual std::size_t read(char* buffer, std::size_t size) = 0;
};

// Where downloaded data goes. Throws CWException when the underlying file fails.
class DownloadSink {
 public:
  virtual ~DownloadSink() = default;
  // Called once before the first byte: resume continues at `offset`.
  virtual void seek(std::uint64_t offset) = 0;
  virtual void write(const char* data, std::size_t size) = 0;
};

}  // namespace ftp
