/*
 * Takes records of files in work off their list under its lock and destroys them after the lock is
 * released. Temporary copies are deleted on the way, but only when a prefix test puts their path
 * in the engine's temporary folder; other paths are just logged. Two queries walk the same list
 * under the same lock, to match a path or to sum sizes.
 */
#include "engine/processing/FilesInWork.h"

#include "app/Logs.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/files/FileModel.h"
#include "model/flow/FlowModel.h"
#include "platform/Paths.h"
#include "platform/streams/StreamStore.h"

#include <QFile>

#include <memory>
#include <vector>

void removeActiveFile(ActiveFiles& list, File*& file) {
  if (!file) return;
  std::unique_ptr<File> record;
  {
    ActiveFilesLock lock = list.lock();
    if (list.indexOf(*file) < 0) {
      debugLog("removeActiveFile %s%s is not in the list %x", file->folder, file->name,
               reinterpret_cast<std::uintptr_t>(file));
      // The list does not hold this record, so nothing is destroyed; only the caller's pointer is
      // cleared.
      file = nullptr;
      return;
    }
    if (file->abort) deleteTempFile(*file);
    record = list.take(*file);
    file = nullptr;
  }
  // Outside the lock: the destructor traces and posts to the window.
  record.reset();
}

void clearActiveFiles(ActiveFiles& list, const FlowModel* copiesOf) {
  std::vector<std::unique_ptr<File>> records;
  {
    ActiveFilesLock lock = list.lock();
    records = list.takeAll();
  }
  // Last record first. The copy goes before the record, because the record's tempName supplies the
  // path.
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    if (copiesOf) deleteTempFile(*copiesOf, (*it)->tempName);
    it->reset();
  }
}

bool isInTempFolder(const QString& tempFolder, const QString& path) {
  if (tempFolder.isEmpty() || path.isEmpty()) return false;
  // The separator keeps sibling folders out: for /tmp/w the path /tmp/w/a matches, /tmp/w2/a does
  // not.
  return path.startsWith(platform::withTrailingSeparator(tempFolder));
}

void deleteTempFile(const File& file) {
  if (const FlowModel* model = flowModelOf(file)) {
    deleteTempFile(*model, file.tempName);
  } else {
    debugLog("Not deleting %s because it is not in temp folder", file.tempName);
  }
}

void deleteTempFile(const FlowModel& model, const QString& path) {
  if (!isInTempFolder(model.processingSettings().tempFolder, path)) {
    debugLog("Not deleting %s because it is not in temp folder", path);
    return;
  }
  QFile::remove(path);
  platform::streams::removeCompanion(path);
}

bool isPathInWork(const ActiveFiles& list, const QString& path) {
  ActiveFilesLock lock = list.lock();
  for (const auto& record : list.records()) {
    if (record->tempName == path || platform::joinPath(record->folder, record->name) == path) return true;
  }
  return false;
}

std::uint64_t bytesOfFilesInWork(const ActiveFiles& list) {
  const ActiveFilesLock lock = list.lock();
  std::uint64_t total = 0;
  for (const auto& record : list.records()) total += record->size;
  return total;
}
