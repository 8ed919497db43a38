// The transfer stream of the FTP workers: reads (upload) or writes (download)
// the temporary file of the File in its worker's transfer slot, counts the
// bytes into the File's `bytesDone` and, when the File has no hash yet,
// computes its md5 and CRC-32 on the way.
//
// The FTP client positions the stream once at the restart offset, then moves
// bytes in order. The bytes before the restart offset do not pass the stream,
// so they are hashed from the temporary file when it opens; the digest goes
// into the File only when the transfer went through completely.
#pragma once

#include "app/cipher/Md5Crc.h"
#include "engine/ftp/TransferStream.h"

#include <QFile>

#include <cstdint>

class ActiveFiles;
class File;

class CVandrelStreamFile final : public ftp::UploadSource, public ftp::DownloadSink {
 public:
  // `slot` is the worker's transfer-file slot: the stream always works on
  // whatever File it points to when a transfer opens.
  explicit CVandrelStreamFile(File* const& slot) : slot_(slot) {}
  ~CVandrelStreamFile() override = default;

  // Opens the File's temporary file read-only for an upload from `offset`.
  // Throws CWException "File error : %s %s".
  void openForUpload(std::uint64_t offset);
  // Opens (creates) the File's temporary file for a download resumed at its
  // `resumeOffset`. Throws CWException "File error : %s %s".
  void openForDownload();
  // Closes the file. With `complete` and while hashing, the digest goes into
  // the File (`hash`, `crc32`): true then, and the caller runs the duplicate
  // check (dropDuplicateFile) on it.
  bool close(bool complete);
  bool isOpen() const { return file_.isOpen(); }
  bool hashing() const { return hashing_; }
  std::uint64_t position() const { return position_; }

  // UploadSource and DownloadSink.
  std::uint64_t size() const override { return size_; }
  void seek(std::uint64_t offset) override;
  std::size_t read(char* buffer, std::size_t size) override;
  void write(const char* data, std::size_t size) override;

 private:
  File& file() const;
  void init(std::uint64_t offset);
  void open(QIODevice::OpenMode mode);
  // Feeds the first `length` bytes of the temporary file to the hash.
  void hashExisting(std::uint64_t length);

  File* const& slot_;
  QFile file_;
  bool downloading_ = false;
  bool hashing_ = false;
  Md5Crc hash_;
  std::uint64_t hashed_ = 0;  // bytes fed to the hash, in order
  std::uint64_t size_ = 0;
  std::uint64_t position_ = 0;
};

// The duplicate check after hashing: when another File with the same folder,
// name and md5 is on `list`, `file` gets its abort mark. Takes the
// active-files lock.
void dropDuplicateFile(const ActiveFiles& list, File& file);
