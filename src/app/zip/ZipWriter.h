// The writing half of the zip module: creates an archive and adds files to
// it one at a time, deflated at level 8 (raw deflate) or stored for names
// that are already compressed; close() writes the central directory and the
// end record. Sources are streamed through the byte pipeline in 16 KiB
// blocks, never held whole.
//
// On a seekable output a failed item is cut off again, so the archive holds
// only complete items. Items are limited to what the classic (non-zip64)
// format holds: 65,535 items, sizes and offsets below 4 GiB.
// The archive is written aside (the one safe writer) and takes its name
// only when close() succeeds: a writer dropped before that leaves nothing.
// A writer is used by one thread at a time.
#pragma once

#include "app/bytes/DeflatePool.h"
#include "app/zip/ZipResult.h"
#include "io/AsideFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zip {

class ZipWriter {
 public:
  // Starts the archive `path` (replaced when close() succeeds) with
  // permissions `mode`; nothing when it cannot be created.
  static std::unique_ptr<ZipWriter> create(const QString& path, mode_t mode, Result* result = nullptr);
  // Without close() the archive is dropped.
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Adds the file at `sourcePath` as `itemName` (relative to the archive
  // root; '\' becomes '/'), skipping its first `skipBytes` bytes (the crash
  // report packs only the end of a large log).
  Result add(const QString& itemName, const QString& sourcePath, qint64 skipBytes = 0);
  Result close();
  // Asked before every block an item copies (processing still runs): false
  // ends that item with writeFailed and cuts it off again. Unset: always.
  void setKeepGoing(std::function<bool()> keepGoing) { keepGoing_ = std::move(keepGoing); }

  // True for names whose extension marks them as already compressed.
  static bool isStoredName(const QString& name);

 private:
  struct CentralEntry {
    QByteArray name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t dosTime = 0;
    std::uint32_t crc = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::uint32_t externalAttributes = 0;
    std::uint32_t localOffset = 0;
    std::uint32_t modificationTime = 0;
  };

  ZipWriter(const QString& path, mode_t mode) : file_(path, mode) {}
  Result addItem(const QString& itemName, const QString& sourcePath, qint64 skipBytes);
  Result copyData(int source, CentralEntry& entry);
  bool writeOut(QByteArrayView bytes);
  void cutBack(qint64 itemStart);

  io::AsideFile file_;
  QFile output_;  // over file_'s descriptor, for its seeking and resizing
  bool seekable_ = false;
  qint64 written_ = 0;
  Result keptFailure_ = ok;
  bool closed_ = false;
  std::vector<CentralEntry> entries_;
  std::function<bool()> keepGoing_;
  // The deflate threads, started with the first deflated item and kept for
  // the archive's others.
  std::optional<DeflatePool> deflaters_;
};

}  // namespace zip
