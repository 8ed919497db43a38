/*
 * Keeps a scan entry, its checks and the File made from it in step. attachFile takes the File over
 * and stores its crc32 and md5, so that a later call can tell unchanged content from new;
 * copyFinished takes the same checks from the source file once a write has ended. The destructor
 * and an unchanged attach take the File off its resume list before destroying it, because that
 * list holds a plain pointer.
 */
#include "model/scan/FoundFile.h"

#include "app/Logs.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>

namespace {

bool hexToDigest(const QString& hex, std::array<std::uint8_t, 16>& digest) {
  // fromHex skips characters that are not hex digits, so 32 characters with one bad digit give
  // fewer than 16 bytes. Both lengths are therefore checked, and on failure the digest is left as
  // it was.
  const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
  if (hex.size() != 32 || bytes.size() != 16) return false;
  std::copy(bytes.begin(), bytes.end(), digest.begin());
  return true;
}

}  // namespace

void joinResumeList(File& file, lockedPtrList<File>& list) {
  file.editExtras().resumeList = &list;
  list.append(&file);
}

void leaveResumeList(File& file) {
  lockedPtrList<File>* list = file.extras().resumeList;
  if (!list) return;
  list->removeAll(&file);
  file.editExtras().resumeList = nullptr;
}

std::int64_t FoundFile::fileTime(const QFileInfo& entry) {
  const QDateTime written = entry.lastModified();
  const QDateTime changed = entry.metadataChangeTime();
  const QDateTime later = changed.isValid() && changed > written ? changed : written;
  return later.isValid() ? later.toSecsSinceEpoch() : 0;
}

FoundFile::FoundFile(const QString& path, std::uint64_t bytes, std::int64_t seconds)
    : size(bytes), time(seconds), firstSeenTick(platform::tickCount()) {
  const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
  name = path.mid(cut + 1);
}

FoundFile::FoundFile() : firstSeenTick(platform::tickCount()) {}

FoundFile::~FoundFile() {
  if (!file_) return;
  debugLog("FoundFile::~FoundFile %x %s %x %x", reinterpret_cast<std::uintptr_t>(this), name,
           reinterpret_cast<std::uintptr_t>(file_.get()), reinterpret_cast<std::uintptr_t>(sourceFile));
  if (!file_->tempName.isEmpty()) QFile::remove(file_->tempName);
  leaveResumeList(*file_);
}

bool FoundFile::attachFile(std::unique_ptr<File> made, bool mirrored) {
  const int previous = scanState;
  scanState = scanHandled;
  file_ = std::move(made);
  if (!file_ || !mirrored) return false;
  crc32 = file_->crc32;
  std::array<std::uint8_t, 16> digest{};
  const bool hashed = hexToDigest(file_->hash, digest);
  // The state before this call counts, since scanState is already scanHandled here. An entry
  // without an md5 never matches, so the first File of an entry is always kept.
  if (previous != scanOfferedAgain && md5 != std::array<std::uint8_t, 16>{} && hashed && digest == md5) {
    leaveResumeList(*file_);
    file_.reset();  // unchanged content: the record is not needed
    return true;
  }
  md5 = hashed ? digest : std::array<std::uint8_t, 16>{};
  return false;
}

void FoundFile::copyFinished(const QString* path) {
  debugLog("copyFinished %x %s", reinterpret_cast<std::uintptr_t>(this), path ? *path : QString());
  if (path) {
    const QFileInfo entry(*path);
    if (entry.exists()) time = fileTime(entry);
  }
  scanState = scanWritten;
  if (sourceFile) {
    crc32 = sourceFile->crc32;
    std::array<std::uint8_t, 16> digest{};
    if (hexToDigest(sourceFile->hash, digest)) md5 = digest;
  }
}
