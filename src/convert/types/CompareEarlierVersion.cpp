// The body of the Compare earlier version convert type (ConvertTypes.h): the
// file is rendered at 72 dpi, the md5 of the rendering compared with the one
// stored for its item; an unchanged file is skipped, any other passed on as
// the move or copy action passes it, and its digest stored.
#include "actions/AConvert.h"
#include "app/Logs.h"
#include "app/bytes/BytePump.h"
#include "app/cipher/Md5Crc.h"
#include "convert/ConvertEngines.h"
#include "convert/ConvertJob.h"
#include "convert/ConvertTypes.h"
#include "convert/types/PageRenders.h"
#include "engine/MoveCopy.h"
#include "engine/processing/FilesInWork.h"
#include "model/files/File.h"
#include "model/files/FileModel.h"
#include "model/files/StoredItemCodes.h"
#include "model/flow/FlowModel.h"
#include "platform/RegularFile.h"

#include <QFileInfo>

#include <mutex>
#include <optional>

namespace {

constexpr int digestField = 124;
constexpr std::size_t chunkSize = 64'000;

// The md5 of the files read one after the other; nothing when one cannot be
// read to its end.
std::optional<QString> digestOf(const QStringList& paths) {
  if (paths.isEmpty()) return std::nullopt;
  Md5Crc md5;
  PumpControl control;
  control.blockSize = chunkSize;
  for (const QString& path : paths) {
    const platform::UniqueFd file = platform::openForReading(path);
    if (!file.valid()) {
      debugLog("CConvert::compareEarlierVersion Could not open file %s", path);
      return std::nullopt;
    }
    // The md5 runs on over the files: finishing it as a stage ends nothing.
    if (!pumpBytes(file.get(), md5, control).complete()) {
      debugLog("CConvert::compareEarlierVersion Could not read file %s", path);
      return std::nullopt;
    }
  }
  return md5ToHex(md5.final());
}

// True when the stored digest equals `digest`; otherwise stores it.
bool sameAsStored(const File& file, const QString& digest) {
  storedItemCodesType& list = ownModelOf(file).itemCodeList();
  std::lock_guard lock(list.mutex());
  itemCodeEntry* entry = list.lookup(file.itemCode, file.projectCode, true);
  if (!entry) return false;
  const QString stored = entry->getMeta(digestField).value_or(QString());
  if (!stored.isEmpty() && stored.compare(digest, Qt::CaseInsensitive) == 0) return true;
  entry->setMeta(digestField, digest);
  list.markChanged();
  return false;
}

}  // namespace

void compareEarlierVersion(ConvertJob& job) {
  File& file = job.file;
  job.engines.initEngines(job.action);
  file.bytesDone = file.size / 10;
  const QString base = QFileInfo(file.name).completeBaseName();
  const int pages = render::pdfPageCount(file.tempName);
  const QStringList bitmaps = render::renderPages(job, file.tempName, {}, pages, render::pageRenderers(pages), base);
  // A rendering that did not come (Ghostscript's exit code is not looked at)
  // passes the file on without a digest.
  if (const std::optional<QString> digest = digestOf(bitmaps); digest && sameAsStored(file, *digest)) {
    debugLog("CConvert::compareEarlierVersion hash is the same as in DB, file skipped");
    if (!job.action.copies()) deleteTempFile(file);
    file.editExtras().compareVersionFlag = true;
    return;
  }
  doMC(job.action, file, file.name);
}
