#include "app/zip/ZipReader.h"

#include "app/bytes/BytePump.h"
#include "app/bytes/ByteStages.h"
#include "app/bytes/InflateStage.h"
#include "app/Logs.h"
#include "app/zip/ZipFormat.h"
#include "io/AsideFile.h"
#include "platform/RegularFile.h"
#include "platform/TextCodec.h"

#include <QStringDecoder>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <utility>
#include <vector>

namespace zip {
namespace {

using namespace format;

constexpr qint64 endSearchSpan = 65535 + endRecordSize;
constexpr std::uint32_t zip64Marker = 0xFFFFFFFF;
constexpr std::uint16_t zip64CountMarker = 0xFFFF;
constexpr std::uint32_t zip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t zip64EndSignature = 0x06064b50;
constexpr int zip64LocatorSize = 20;
constexpr int zip64EndSize = 56;
constexpr std::uint16_t zip64Tag = 0x0001;
constexpr int unixHost = 3;
constexpr int macHost = 19;

bool readAt(const platform::UniqueFd& file, qint64 pos, char* buffer, qint64 size) {
  while (size > 0) {
    const ssize_t got = ::pread(file.get(), buffer, std::size_t(size), pos);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    buffer += got;
    pos += got;
    size -= got;
  }
  return true;
}

std::uint32_t attributesFrom(std::uint32_t external) {
  std::uint32_t attributes = normal;
  if ((external & 0x40000000) || (external & 0x10)) attributes |= directory;
  if (external & 0x20) attributes |= archive;
  if (external & 0x02) attributes |= hidden;
  // Tools that leave the Unix half empty say nothing about write access.
  const bool unixHalf = (external >> 16) != 0;
  if ((unixHalf && !(external & 0x00800000)) || (external & 0x01)) attributes |= readOnly;
  if (external & 0x04) attributes |= system;
  return attributes;
}

// The extended-timestamp block of a local extra field, when there is one.
void readTimestamps(QByteArrayView extra, Item& item) {
  qsizetype at = 0;
  while (at + 4 <= extra.size()) {
    const std::uint16_t tag = get16(extra.data() + at);
    const std::uint16_t size = get16(extra.data() + at + 2);
    const qsizetype body = at + 4;
    if (body + size > extra.size()) return;
    if (tag == timestampTag && size >= 1) {
      const auto flags = static_cast<std::uint8_t>(extra[body]);
      qsizetype pos = body + 1;
      std::int64_t* targets[] = {&item.modificationTime, &item.accessTime, &item.creationTime};
      for (int bit = 0; bit < 3; ++bit) {
        if (!(flags & (1 << bit))) continue;
        if (pos + 4 > body + size) return;
        *targets[bit] = static_cast<std::int32_t>(get32(extra.data() + pos));
        pos += 4;
      }
      return;
    }
    at = body + size;
  }
}

// Names are Windows-1252 unless flagged as UTF-8; Info-ZIP on Unix stores the
// file system's UTF-8 bytes without the flag, so valid UTF-8 from a Unix host
// is read as such.
QString itemName(const QByteArray& raw, std::uint16_t flags, std::uint16_t madeBy) {
  const int host = madeBy >> 8;
  if ((flags & flagUtf8) || host == unixHost || host == macHost) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString name = utf8(raw);
    if (!utf8.hasError() || (flags & flagUtf8)) return name;
  }
  return platform::fromAnsi(raw);
}

std::uint64_t get64(const char* p) { return get32(p) | (std::uint64_t{get32(p + 4)} << 32); }

// Fills the fields that hold the zip64 marker, in their order, from the
// zip64 block of an extra field (each present only when its field is
// marked). False when a marked field finds no value there.
bool readZip64Fields(QByteArrayView extra, std::initializer_list<std::uint64_t*> fields) {
  qsizetype at = 0;
  QByteArrayView block;
  while (at + 4 <= extra.size()) {
    const std::uint16_t tag = get16(extra.data() + at);
    const std::uint16_t size = get16(extra.data() + at + 2);
    if (at + 4 + size > extra.size()) break;
    if (tag == zip64Tag) {
      block = extra.sliced(at + 4, size);
      break;
    }
    at += 4 + size;
  }
  qsizetype next = 0;
  for (std::uint64_t* field : fields) {
    if (*field != zip64Marker) continue;
    if (next + 8 > block.size()) return false;
    *field = get64(block.data() + next);
    next += 8;
  }
  return true;
}

bool isFolderItem(const Item& item) { return (item.attributes & directory) || item.name.endsWith(u'/'); }

}  // namespace

std::unique_ptr<ZipReader> ZipReader::open(const QString& path, const QString& rootFolder, Result* result) {
  std::unique_ptr<ZipReader> reader(new ZipReader(rootFolder));
  const Result opened = reader->openArchive(path);
  if (result) *result = opened;
  if (opened != ok) {
    debugLog("zip: cannot open %s: %s", path, resultText(opened));
    return nullptr;
  }
  return reader;
}

Result ZipReader::openArchive(const QString& path) {
  file_ = platform::openForReading(path);
  struct stat status {};
  if (!file_.valid() || ::fstat(file_.get(), &status) != 0) return finish(cantOpenFile);
  const qint64 size = status.st_size;
  if (size < endRecordSize) return finish(corrupt);

  const qint64 tailStart = std::max<qint64>(0, size - endSearchSpan);
  QByteArray tail(size - tailStart, Qt::Uninitialized);
  if (!readAt(file_, tailStart, tail.data(), tail.size())) return finish(readFailed);
  qsizetype at = tail.size() - endRecordSize;
  while (at >= 0 && get32(tail.constData() + at) != endSignature) --at;
  if (at < 0) return finish(corrupt);

  const char* record = tail.constData() + at;
  const std::uint16_t disk = get16(record + 4), centralDisk = get16(record + 6);
  const std::uint16_t onDisk = get16(record + 8);
  std::uint64_t total = get16(record + 10);
  std::uint64_t centralSize = get32(record + 12), centralOffset = get32(record + 16);
  // Multi-disk archives are not supported.
  if (disk != 0 || centralDisk != 0 || onDisk != total) return finish(corrupt);
  qint64 endPos = tailStart + at;
  // A zip64 archive marks the fields its zip64 end record holds in full;
  // the central directory then ends where that record begins.
  if (total == zip64CountMarker || centralSize == zip64Marker || centralOffset == zip64Marker) {
    if (const Result zip64 = readZip64End(endPos, total, centralSize, centralOffset, endPos); zip64 != ok) {
      return finish(zip64);
    }
  }
  if (centralSize > std::uint64_t(endPos) || centralOffset > std::uint64_t(endPos) - centralSize) return finish(corrupt);
  // Every item takes a central header: the count cannot exceed what the directory holds.
  if (total > centralSize / centralHeaderSize || total > std::uint64_t(INT_MAX)) return finish(corrupt);
  centralEnd_ = endPos;
  centralStart_ = endPos - qint64(centralSize);
  archiveStart_ = centralStart_ - qint64(centralOffset);
  count_ = int(total);
  walkPos_ = centralStart_;
  archiveSize_ = std::uint64_t(size);
  if (checkItemsApart() != ok) {
    writelog("Zip file %s is refused: its items share or overlap their data", path);
    return finish(corrupt);
  }
  return finish(ok);
}

Result ZipReader::readZip64End(qint64 endPos, std::uint64_t& total, std::uint64_t& centralSize,
                               std::uint64_t& centralOffset, qint64& recordPos) {
  char locator[zip64LocatorSize];
  const qint64 locatorPos = endPos - zip64LocatorSize;
  if (locatorPos < 0 || !readAt(file_, locatorPos, locator, zip64LocatorSize) ||
      get32(locator) != zip64LocatorSignature || get32(locator + 4) != 0 || get32(locator + 16) > 1) {
    return corrupt;
  }
  // Right before the locator (an archive behind other data keeps offsets
  // from its own start), else where the locator says.
  const std::uint64_t named = get64(locator + 8);
  char end[zip64EndSize];
  const auto isEndRecord = [&](qint64 pos) {
    return pos >= 0 && pos + zip64EndSize <= locatorPos && readAt(file_, pos, end, zip64EndSize) &&
           get32(end) == zip64EndSignature && get64(end + 4) == zip64EndSize - 12;
  };
  recordPos = locatorPos - zip64EndSize;
  if (!isEndRecord(recordPos)) {
    if (named > std::uint64_t(locatorPos)) return corrupt;
    recordPos = qint64(named);
    if (!isEndRecord(recordPos)) return corrupt;
  }
  const std::uint64_t onDisk = get64(end + 24);
  total = get64(end + 32);
  centralSize = get64(end + 40);
  centralOffset = get64(end + 48);
  if (get32(end + 16) != 0 || get32(end + 20) != 0 || onDisk != total) return corrupt;
  return ok;
}

// Each item's local header and data must lie apart from every other's. An
// item that cannot be read is skipped here: it fails when it is unzipped.
Result ZipReader::checkItemsApart() {
  std::vector<std::pair<qint64, qint64>> spans;  // from the local header to the end of the data
  spans.reserve(std::size_t(count_));
  for (int i = 0; i < count_; ++i) {
    Entry entry;
    Item item;
    if (readEntry(i, entry, item) != ok) continue;
    spans.emplace_back(archiveStart_ + qint64(entry.localOffset), entry.dataOffset + qint64(entry.compressedSize));
    // Saturated: zip64 sizes could overflow the sum.
    statedTotal_ += std::min(entry.uncompressedSize, UINT64_MAX - statedTotal_);
  }
  std::sort(spans.begin(), spans.end());
  for (std::size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].first < spans[i - 1].second) {
      return corrupt;
    }
  }
  return ok;
}

Result ZipReader::getItem(int index, Item& item) {
  if (index == -1) {
    item = Item{};
    item.index = count_;
    return finish(ok);
  }
  if (index < -1 || index >= count_) return finish(badArguments);
  Entry entry;
  return finish(readEntry(index, entry, item));
}

Result ZipReader::readEntry(int index, Entry& entry, Item& item) {
  if (index == cachedIndex_) {
    entry = cachedEntry_;
    item = cachedItem_;
    return ok;
  }
  if (index < walkIndex_) {
    walkIndex_ = 0;
    walkPos_ = centralStart_;
  }
  char header[centralHeaderSize];
  qint64 entryLength = 0;
  for (;;) {
    if (walkPos_ + centralHeaderSize > centralEnd_ || !readAt(file_, walkPos_, header, centralHeaderSize) ||
        get32(header) != centralSignature) {
      return corrupt;
    }
    entryLength = centralHeaderSize + qint64{get16(header + 28)} + get16(header + 30) + get16(header + 32);
    if (walkPos_ + entryLength > centralEnd_) return corrupt;
    if (walkIndex_ == index) break;
    walkPos_ += entryLength;
    ++walkIndex_;
  }

  entry = Entry{};
  entry.madeBy = get16(header + 4);
  entry.flags = get16(header + 8);
  entry.method = get16(header + 10);
  entry.dosTime = get32(header + 12);
  entry.crc = get32(header + 16);
  entry.compressedSize = get32(header + 20);
  entry.uncompressedSize = get32(header + 24);
  entry.externalAttributes = get32(header + 38);
  entry.localOffset = get32(header + 42);
  const std::uint16_t nameLength = get16(header + 28);
  entry.rawName.resize(nameLength);
  if (!readAt(file_, walkPos_ + centralHeaderSize, entry.rawName.data(), nameLength)) return corrupt;
  if (entry.method != 0 && entry.method != 8) return corrupt;
  QByteArray centralExtra(get16(header + 30), Qt::Uninitialized);
  if (!readAt(file_, walkPos_ + centralHeaderSize + nameLength, centralExtra.data(), centralExtra.size()) ||
      !readZip64Fields(centralExtra, {&entry.uncompressedSize, &entry.compressedSize, &entry.localOffset})) {
    return corrupt;
  }

  char local[localHeaderSize];
  if (entry.localOffset > std::uint64_t(centralStart_ - archiveStart_)) return corrupt;
  const qint64 localPos = archiveStart_ + qint64(entry.localOffset);
  if (localPos + localHeaderSize > centralStart_ || !readAt(file_, localPos, local, localHeaderSize) ||
      get32(local) != localSignature || get16(local + 8) != entry.method || get16(local + 26) != nameLength) {
    return corrupt;
  }
  const std::uint16_t extraLength = get16(local + 28);
  QByteArray extra(extraLength, Qt::Uninitialized);
  if (!readAt(file_, localPos + localHeaderSize + nameLength, extra.data(), extraLength)) return readFailed;
  if (!(get16(local + 6) & flagDescriptor)) {
    // A zip64 local header marks both sizes and holds both in its block.
    std::uint64_t localUncompressed = get32(local + 22), localCompressed = get32(local + 18);
    if (!readZip64Fields(extra, {&localUncompressed, &localCompressed}) || get32(local + 14) != entry.crc ||
        localCompressed != entry.compressedSize || localUncompressed != entry.uncompressedSize) {
      return corrupt;
    }
  }
  entry.dataOffset = localPos + localHeaderSize + nameLength + extraLength;
  if (entry.dataOffset > centralStart_ || entry.compressedSize > std::uint64_t(centralStart_ - entry.dataOffset)) {
    return corrupt;
  }

  item = Item{};
  item.index = index;
  item.attributes = attributesFrom(entry.externalAttributes);
  item.modificationTime = item.accessTime = item.creationTime = fromDosDateTime(entry.dosTime);
  readTimestamps(extra, item);
  item.compressedSize = entry.compressedSize;
  item.uncompressedSize = entry.uncompressedSize;
  item.name = itemName(entry.rawName, entry.flags, entry.madeBy);

  cachedIndex_ = index;
  cachedEntry_ = entry;
  cachedItem_ = item;
  return ok;
}

Result ZipReader::unzipItem(int index) { return finish(unzipTo(index, std::nullopt)); }

Result ZipReader::unzipItem(int index, const QString& target) { return finish(unzipTo(index, target)); }

Result ZipReader::unzipTo(int index, const std::optional<QString>& target) {
  if (index < 0 || index >= count_) return badArguments;
  Entry entry;
  Item item;
  if (const Result read = readEntry(index, entry, item); read != ok) return read;

  // A hostile name in the archive makes the archive bad; a bad target is the caller's.
  const auto ownPath = safeRelativePath(item.name);
  if (isFolderItem(item)) {
    if (!ownPath) {
      debugLog("zip: refused folder item %s", item.name);
      return corrupt;
    }
    return folderInsideRoot(*ownPath) ? ok : cantOpenFile;
  }
  const auto path = target ? safeRelativePath(*target) : ownPath;
  if (!path) {
    debugLog("zip: refused to unzip %s to %s", item.name, target.value_or(item.name));
    return target ? badArguments : corrupt;
  }
  return extractFile(entry, item, *path, target ? badArguments : corrupt);
}

std::optional<QString> ZipReader::folderInsideRoot(const QString& relativeFolder) const {
  const QString folder = relativeFolder.isEmpty() ? root_ : root_ + u'/' + relativeFolder;
  if (!QDir().mkpath(folder)) return std::nullopt;
  // A folder that is a symbolic link could lead outside the root.
  const QString canonicalRoot = QFileInfo(root_).canonicalFilePath();
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  if (canonicalRoot.isEmpty() || (canonical != canonicalRoot && !canonical.startsWith(canonicalRoot + u'/'))) {
    debugLog("zip: folder %s lies outside %s", folder, root_);
    return std::nullopt;
  }
  return canonical;
}

Result ZipReader::extractFile(const Entry& entry, const Item& item, const QString& relativePath, Result refusal) {
  const qsizetype slash = relativePath.lastIndexOf(u'/');
  const auto folder = folderInsideRoot(slash < 0 ? QString() : relativePath.left(slash));
  if (!folder) return refusal;
  const QString finalPath = *folder + u'/' + relativePath.mid(slash + 1);
  if (QFileInfo(finalPath).isDir()) return cantOpenFile;

  // Written beside the target and renamed over it once its size and CRC-32
  // checked out, so no reader ever sees a half-written file.
  // Named as the program's other temporary files (io::asideNameStart), so
  // that what a kill leaves is known for what it is.
  const QString finalName = relativePath.mid(slash + 1);
  QTemporaryFile output(*folder + u'/' + io::asideNameStart(finalName) + QStringLiteral("XXXXXX.vdtmp"));
  if (!output.open()) return cantOpenFile;
  // Written through Qt, which opened it (see platform::openForReading).
  const auto write = [&output](QByteArrayView bytes) { return output.write(bytes.data(), bytes.size()) == bytes.size(); };
  if (const Result written = writeItem(entry, item, write); written != ok) return written;
  if (!output.flush() || !setModeAndTimes(output.handle(), entry, item)) return writeFailed;
  output.close();
  if (::rename(QFile::encodeName(output.fileName()).constData(), QFile::encodeName(finalPath).constData()) != 0) {
    return cantOpenFile;
  }
  output.setAutoRemove(false);
  return ok;
}

Result ZipReader::unzipItem(int index, io::AsideFile& reserved) {
  if (index < 0 || index >= count_) return finish(badArguments);
  Entry entry;
  Item item;
  if (const Result read = readEntry(index, entry, item); read != ok) return finish(read);
  if (isFolderItem(item)) return finish(badArguments);
  if (!reserved.valid()) return finish(cantOpenFile);
  const Result written = writeItem(entry, item, [&reserved](QByteArrayView bytes) { return reserved.write(bytes); });
  if (written != ok) return finish(written);
  return finish(setModeAndTimes(reserved.fd(), entry, item) ? ok : writeFailed);
}

Result ZipReader::writeItem(const Entry& entry, const Item& item, const std::function<bool(QByteArrayView)>& write) {
  if (entry.flags & flagEncrypted) return corrupt;
  // The item's bytes -> inflate (unless stored) -> no more than the stated
  // size -> CRC-32 and the file, through the pipeline. The archive is read
  // with pread, so its own position stays as the directory walk left it.
  FunctionSink file(write);
  Crc32Stage crc;
  TeeStage checked{&crc, &file};
  LimitStage stated(checked, entry.uncompressedSize);
  std::optional<InflateStage> inflater;
  if (entry.method != 0) inflater.emplace(stated, blockSize);
  ByteStage& first = inflater ? static_cast<ByteStage&>(*inflater) : stated;
  PumpControl control;
  control.blockSize = blockSize;
  control.range = ByteRange{static_cast<std::uint64_t>(entry.dataOffset), entry.compressedSize};
  const PumpOutcome outcome = pumpBytes(file_.get(), first, control);
  if (outcome.readFailed || outcome.endedEarly) return writeFailed;
  using Fault = InflateStage::Fault;
  const Fault fault = inflater ? inflater->fault() : Fault::none;
  if (outcome.stageFailed && fault != Fault::unfinished) {
    // Beyond the stated size or data after the end of the deflate stream:
    // the item is damaged; zlib's and the file's own failures are not.
    return stated.exceeded() || fault == Fault::trailingData ? corrupt : writeFailed;
  }
  if (fault == Fault::unfinished || crc.bytes() != entry.uncompressedSize || crc.crc() != entry.crc) {
    debugLog("zip: item %s is damaged (%llu of %llu bytes, crc %08x, expected %08x)", item.name,
             static_cast<unsigned long long>(crc.bytes()), static_cast<unsigned long long>(entry.uncompressedSize),
             crc.crc(), entry.crc);
    return corrupt;
  }

  return ok;
}

bool ZipReader::setModeAndTimes(int fd, const Entry& entry, const Item& item) {
  mode_t mode = 0644;
  if ((entry.madeBy >> 8) == unixHost && (entry.externalAttributes & 0x00400000)) mode |= 0111;
  if (item.attributes & readOnly) mode &= ~mode_t{0222};
  const struct timespec times[2] = {{static_cast<time_t>(item.accessTime), 0},
                                    {static_cast<time_t>(item.modificationTime), 0}};
  return ::fchmod(fd, mode) == 0 && ::futimens(fd, times) == 0;
}

}  // namespace zip
