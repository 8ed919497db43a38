// The reading half of the zip module: opens an archive that lies in a file
// (also behind other data, as in self-extracting programs), lists its items
// and unzips them one at a time, streaming in 16 KiB blocks.
//
// Everything lands below the root folder given at opening: item names and
// targets that could leave it (absolute, "..", drive letters) are refused,
// and a file appears under its name only after its size and CRC-32 checked
// out, so a failed item leaves no half-written file behind. Items whose data
// share or overlap bytes (no archiver writes them; they make one stored item
// unpack again and again) make the archive corrupt at opening, and no item
// inflates past its stated size: statedTotal() bounds what unpacking writes.
// A reader is used by one thread at a time.
#pragma once

#include "app/zip/ZipResult.h"
#include "io/AsideFile.h"
#include "platform/UniqueFd.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace zip {

// Windows file attributes, as items describe themselves.
enum Attribute : std::uint32_t {
  readOnly = 0x01,
  hidden = 0x02,
  system = 0x04,
  directory = 0x10,
  archive = 0x20,
  normal = 0x80,
};

struct Item {
  int index = 0;  // for index -1: the number of items
  std::uint32_t attributes = 0;
  // Seconds since 1970 (UTC).
  std::int64_t accessTime = 0;
  std::int64_t creationTime = 0;
  std::int64_t modificationTime = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t uncompressedSize = 0;
  QString name;  // as stored, '/' kept
};

class ZipReader {
 public:
  // Nothing when the archive cannot be opened (cantOpenFile) or is not a
  // single-disk zip archive, zip64 or not (corrupt); `result` says which.
  static std::unique_ptr<ZipReader> open(const QString& path, const QString& rootFolder, Result* result = nullptr);

  int itemCount() const { return count_; }
  // The items' stated sizes together, and the archive's own size.
  std::uint64_t statedTotal() const { return statedTotal_; }
  std::uint64_t archiveSize() const { return archiveSize_; }
  // Index -1 gives only the number of items in item.index.
  Result getItem(int index, Item& item);
  // Unzips the item under its own name below the root; a folder item creates
  // its folder.
  Result unzipItem(int index);
  // Unzips a file item to `target`, a path relative to the root.
  Result unzipItem(int index, const QString& target);
  // Unzips a file item into `reserved` (io::StagedFiles::reserve) in place,
  // through its handle, which stays open; its holder renames it.
  Result unzipItem(int index, io::AsideFile& reserved);

  Result lastResult() const { return lastResult_; }

 private:
  struct Entry {
    std::uint16_t madeBy = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t dosTime = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
    std::uint32_t externalAttributes = 0;
    std::uint64_t localOffset = 0;
    QByteArray rawName;
    qint64 dataOffset = 0;
  };

  ZipReader(const QString& rootFolder) : root_(rootFolder) {}
  Result openArchive(const QString& path);
  // The zip64 end record that the locator before the end record at `endPos` names.
  Result readZip64End(qint64 endPos, std::uint64_t& total, std::uint64_t& centralSize,
                      std::uint64_t& centralOffset, qint64& recordPos);
  Result readEntry(int index, Entry& entry, Item& item);
  Result checkItemsApart();
  Result unzipTo(int index, const std::optional<QString>& target);
  Result extractFile(const Entry& entry, const Item& item, const QString& relativePath, Result refusal);
  // Inflates the item (unless stored) into `write`, checked against its stated size and CRC-32.
  Result writeItem(const Entry& entry, const Item& item, const std::function<bool(QByteArrayView)>& write);
  // The item's mode (read-only, executable) and times, on the written file.
  static bool setModeAndTimes(int fd, const Entry& entry, const Item& item);
  std::optional<QString> folderInsideRoot(const QString& relativeFolder) const;
  Result finish(Result result) { return lastResult_ = result; }

  platform::UniqueFd file_;
  QString root_;
  qint64 archiveStart_ = 0;
  qint64 centralStart_ = 0;
  qint64 centralEnd_ = 0;
  int count_ = 0;
  std::uint64_t statedTotal_ = 0;
  std::uint64_t archiveSize_ = 0;
  // The walk through the central directory: the entry at walkIndex_ starts at walkPos_.
  int walkIndex_ = 0;
  qint64 walkPos_ = 0;
  int cachedIndex_ = -1;
  Entry cachedEntry_;
  Item cachedItem_;
  Result lastResult_ = ok;
};

}  // namespace zip
