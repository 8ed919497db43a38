/*
 * Reads or writes a File's temporary file for a transfer and computes its MD5 and CRC-32 on the
 * way, sparing a second pass over the data. Both open methods go through init, which decides
 * whether to hash and hashes what lies before a restart offset; the caller then seeks there, reads
 * or writes, and close stores the digests in the File. hashed_ counts the bytes hashed from the
 * start without a gap, and the digests are kept only while it agrees with the position.
 */
#include "engine/upload/CVandrelStreamFile.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "io/AsideFile.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"

#include <algorithm>

#include <sys/stat.h>
#include <vector>

namespace {
constexpr qint64 hashChunk = 100'000;
}

File& CVandrelStreamFile::file() const {
  if (slot_ == nullptr) throwW("File error : %s %s", QString(), QStringLiteral("no file to transfer"));
  return *slot_;
}

// position_ is 0 afterwards even with an offset. Resuming at 300,000 hashes that many bytes here,
// and the later seek to 300,000 matches hashed_, so hashing goes on. Both digests are computed
// anew if either is missing; a CRC of 0 counts as missing.
void CVandrelStreamFile::init(std::uint64_t offset) {
  if (file_.isOpen()) file_.close();
  File& current = file();
  position_ = 0;
  hashing_ = current.hash.isEmpty() || current.crc32 == 0;
  hash_.reset();
  hashed_ = 0;
  current.bytesDone = offset;
  if (hashing_ && offset != 0) hashExisting(offset);
}

// A length of 250,000 is read as 100,000, 100,000 and 50,000. Failure to open or a file that is
// too short does not throw: hashed_ stays below the length, and the seek to the restart point then
// turns hashing off.
void CVandrelStreamFile::hashExisting(std::uint64_t length) {
  const QString& path = file().tempName;
  QFile existing(path);
  if (!existing.open(QIODevice::ReadOnly)) {
    debugLog("Could not open temporary file in CVandrelStreamFile::init %s %llu", path,
             static_cast<unsigned long long>(length));
    return;
  }
  std::vector<char> buffer(hashChunk);
  while (hashed_ < length) {
    const qint64 want = static_cast<qint64>(std::min<std::uint64_t>(hashChunk, length - hashed_));
    const qint64 got = existing.read(buffer.data(), want);
    if (got <= 0) break;
    hash_.update(buffer.data(), static_cast<std::size_t>(got));
    hashed_ += static_cast<std::uint64_t>(got);
  }
}

void CVandrelStreamFile::open(QIODevice::OpenMode mode) {
  file_.setFileName(file().tempName);
  if (!file_.open(mode)) throwFileError(file_.fileName(), "File error : %s %s", file_.fileName(), file_.errorString());
}

void CVandrelStreamFile::openForUpload(std::uint64_t offset) {
  init(offset);
  downloading_ = false;
  size_ = file().size;
  open(QIODevice::ReadOnly);
}

void CVandrelStreamFile::openForDownload() {
  init(file().extras().resumeOffset);
  downloading_ = true;
  size_ = 0;
  // ReadWrite keeps the existing content, which a resumed download needs; WriteOnly alone would
  // empty the file.
  open(QIODevice::ReadWrite);
  // The download is delivered as it is (a move keeps the mode): it gets the
  // mode of every file made for others, whatever the service's umask.
  if (::fchmod(file_.handle(), io::deliveryMode()) != 0) {
    debugLog("CVandrelStreamFile::openForDownload cannot set the mode of %s", file_.fileName());
  }
}

void CVandrelStreamFile::seek(std::uint64_t offset) {
  debugLog("CVandrelStreamFile::seek begin + %llu (pos: %llu)", static_cast<unsigned long long>(offset),
           static_cast<unsigned long long>(position_));
  // A resumed download keeps nothing behind the restart point.
  if (downloading_ && !file_.resize(static_cast<qint64>(offset))) {
    throwFileError(file_.fileName(), "File error : %s %s", file_.fileName(), file_.errorString());
  }
  if (!file_.seek(static_cast<qint64>(offset))) throwFileError(file_.fileName(), "File error : %s %s", file_.fileName(), file_.errorString());
  position_ = offset;
  // The hash must see every byte once and in order: a position other than the
  // hashed prefix would give a wrong digest, so hashing stops there.
  if (hashing_ && offset != hashed_) {
    debugLog("CVandrelStreamFile::seek %llu leaves the hashed part (%llu): no hash", static_cast<unsigned long long>(offset),
             static_cast<unsigned long long>(hashed_));
    hashing_ = false;
  }
}

std::size_t CVandrelStreamFile::read(char* buffer, std::size_t size) {
  // The limit is the size recorded in the File, not the one on disk, so bytes appended since are
  // not sent.
  if (size == 0 || position_ >= size_) return 0;
  const auto want = static_cast<qint64>(std::min<std::uint64_t>(size, size_ - position_));
  const qint64 got = file_.read(buffer, want);
  if (got < 0) throwFileError(file_.fileName(), "File error : %s %s", file_.fileName(), file_.errorString());
  const auto count = static_cast<std::size_t>(got);
  if (hashing_) {
    hash_.update(buffer, count);
    hashed_ += count;
  }
  file().bytesDone += count;
  position_ += count;
  return count;
}

void CVandrelStreamFile::write(const char* data, std::size_t size) {
  if (file_.write(data, static_cast<qint64>(size)) != static_cast<qint64>(size)) {
    throwFileError(file_.fileName(), "File error : %s %s", file_.fileName(), file_.errorString());
  }
  if (hashing_) {
    hash_.update(data, size);
    hashed_ += size;
  }
  file().bytesDone += size;
  size_ = std::max(size_, position_ + size);
  position_ += size;
}

// True only when new digests were stored. An upload of 1,000 bytes closed after 600 gives false
// even if complete is set, because hashed_ must reach size_; a download must have hashed up to its
// position.
bool CVandrelStreamFile::close(bool complete) {
  if (!file_.isOpen()) return false;
  file_.close();
  if (!hashing_ || !complete || slot_ == nullptr) return false;
  if (hashed_ != (downloading_ ? position_ : size_)) return false;
  File& current = *slot_;
  current.hash = md5ToHex(hash_.final());
  current.crc32 = hash_.crc();
  hashing_ = false;
  return true;
}

// Nothing is deleted here: the file is only marked with abort, and the first match ends the
// search. The list stays locked throughout, and the pointer comparison keeps the file from
// matching itself.
void dropDuplicateFile(const ActiveFiles& list, File& file) {
  auto lock = list.lock();
  for (const auto& other : list.records()) {
    // Names and folders that differ only in case are different files here.
    if (other.get() == &file || other->hash != file.hash || other->folder != file.folder || other->name != file.name) {
      continue;
    }
    file.abort = true;
    writelog("deleted file %s\\%s because identical file (name and md5 hash) is being processed in the same folder",
             file.folder, file.name);
    return;
  }
}
