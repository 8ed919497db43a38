// The writing half of the zip module: creates an archive and adds files to
// it one at a time, deflated at level 8 (raw deflate) or stored for names
// that are already compressed; close() writes the central directory and the
// end record. Sources are streamed through the byte pipeline in 16 KiB
// blocks, never held whole. A list of files given at once is read one after
// the other while the last blocks of the one before are still being
// compressed, so the deflate threads never wait for an item to end.
//
// On a seekable output a failed item is cut off again, so the archive holds
// only complete items. Items are limited to what the classic (non-zip64)
// format holds: 65,535 items, sizes and offsets below 4 GiB.
// The archive is written aside (the one safe writer) and takes its name
// only when close() succeeds: a writer dropped before that leaves nothing.
// A writer is used by one thread at a time.
#pragma once

#include "app/bytes/ByteStages.h"
#include "app/bytes/DeflatePool.h"
#include "app/bytes/OrderedOutput.h"
#include "app/zip/ZipResult.h"
#include "io/AsideFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <deque>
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
  struct Source {
    QString itemName;
    QString path;
    qint64 skipBytes = 0;
  };
  // Adds the files in order, as add() one by one would, and stops at the
  // first that fails (its index in `failedAt`): neither it nor any after it
  // is in the archive.
  Result addAll(const std::vector<Source>& sources, std::size_t* failedAt = nullptr);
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

  // A deflated item whose blocks are still on their way to the archive.
  struct PendingItem {
    std::size_t index = 0;  // in the list given to addAll
    CentralEntry entry;
    std::uint32_t times[3] = {};
    std::uint32_t anticipated = 0;
    qint64 start = -1;  // once its header is written
    qint64 dataStart = 0;
    Result failure = ok;
  };
  struct Failure {
    std::size_t index = 0;
    Result result = ok;
  };

  ZipWriter(const QString& path, mode_t mode);
  Result addItem(const Source& source, std::size_t index);
  Result copyStored(int source, CentralEntry& entry);
  Result queueDeflated(int source, PendingItem item);
  bool beginOldest();
  bool endOldest();
  bool patchHeader(qint64 itemStart, CentralEntry& entry, const std::uint32_t (&times)[3]);
  // Writes out every queued item; the first that failed is cut off with
  // everything queued after it.
  Failure settle();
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
  // the archive's others, and the queue of their blocks and the item
  // headers between them, in archive order.
  std::optional<DeflatePool> deflaters_;
  FunctionSink archive_;
  bool archiveFailed_ = false;
  std::optional<OrderedOutput> ordered_;
  std::deque<PendingItem> pending_;
};

}  // namespace zip
