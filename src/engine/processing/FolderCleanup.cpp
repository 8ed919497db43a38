#include "engine/processing/FolderCleanup.h"

#include "app/Logs.h"
#include "engine/copy/TargetNames.h"
#include "engine/processing/StaleTempFiles.h"
#include "io/AsideFile.h"
#include "platform/Paths.h"
#include "platform/ProcessStart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <numeric>

namespace {

constexpr qint64 secondsPerDay = 24 * 3600;

// The program writes a file under its temporary name form (io::AsideFile)
// and renames it into place when it is complete: such a file is being
// written, unless it is older than this process (left by a run that was killed).
bool isCopyInProgress(const QString& path, qint64 processStartMs) {
  return io::isAsideName(QFileInfo(path).fileName()) && !isStaleTemporaryFile(path, processStartMs);
}

}  // namespace

FolderCleanup::FolderCleanup(CleanupRecord& record, bool onceADay, bool nameTimeStamps)
    : record_(record),
      onceADay_(onceADay),
      nameTimeStamps_(nameTimeStamps),
      start_(QDateTime::currentSecsSinceEpoch()),
      processStart_(platform::processStartMs()),
      now_(QDateTime::currentDateTime()) {}

bool FolderCleanup::beginPass() {
  const CleanupLimits& limits = record_.limits;
  if (!limits.any()) return false;
  if (onceADay_ && limits.maxAge != 0 && double(start_ - record_.lastRun.load()) / 24 / 3600 < 1.0) return false;
  record_.lastRun = start_;
  return true;
}

qint64 FolderCleanup::ageInDays(qint64 fileTime) const {
  const qint64 seconds = now_.toSecsSinceEpoch() - fileTime;
  return seconds > 0 ? seconds / secondsPerDay : 0;
}

qint64 FolderCleanup::fileTime(const QString& name, qint64 lastWrite) const {
  if (nameTimeStamps_) {
    QDateTime stamped;
    if (copyengine::parseTimeStampedName(name, stamped) && stamped.isValid()) return stamped.toSecsSinceEpoch();
  }
  return lastWrite;
}

bool FolderCleanup::mayDelete(const QString& path) const {
  if (isCopyInProgress(path, processStart_)) return false;
  return !inWork_ || !inWork_(path);
}

bool FolderCleanup::cleanUpFolder(const QString& path) {
  if (!beginPass()) return false;
  files_.clear();
  folders_.clear();
  total_ = 0;
  const QString top = path.size() > 1 ? platform::withoutTrailingSeparator(path) : path;
  folders_.push_back(FolderEntry{top, 0});
  walk(0);

  const std::uint64_t maxSize = record_.limits.maxSize;
  if (maxSize != 0 && total_ > maxSize) {
    for (std::size_t index : overSizeLimit(files_, maxSize)) {
      const Candidate& file = files_[index];
      if (!mayDelete(file.path)) continue;
      writelog("cleanup: deleting file %s because maxsize in folder has been exceeded file size %llu", file.path,
               static_cast<unsigned long long>(file.size));
      // Not checked: a file that stays is tried again at the next pass.
      if (QFile::remove(file.path)) --folders_[static_cast<std::size_t>(file.folder)].candidates;
    }
  }

  if (record_.limits.recursive) {
    // Deepest first. The top folder is the folder being cleaned (a hot,
    // target or fail folder): it stays even when empty.
    for (std::size_t index = folders_.size(); index-- > 1;) {
      if (folders_[index].candidates == 0) QDir().rmdir(folders_[index].path);
    }
  }
  return true;
}

void FolderCleanup::walk(int folderIndex) {
  const QString folder = folders_[static_cast<std::size_t>(folderIndex)].path;
  debugLog("cleanUpFolder %s", folder);
  // Symbolic links are not followed: the clean-up stays inside its tree.
  const QFileInfoList entries =
      QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                 QDir::Name);
  const CleanupLimits& limits = record_.limits;
  for (const QFileInfo& entry : entries) {
    const QString entryPath = platform::joinPath(folder, entry.fileName());
    if (entry.isDir()) {
      if (!limits.recursive) continue;
      folders_.push_back(FolderEntry{entryPath, 0});
      walk(static_cast<int>(folders_.size() - 1));
      continue;
    }
    if (!entry.isFile()) continue;
    const qint64 time = fileTime(entry.fileName(), entry.lastModified().toSecsSinceEpoch());
    const qint64 age = ageInDays(time);
    if (limits.maxAge != 0 && age > qint64(limits.maxAge) && mayDelete(entryPath)) {
      writelog("cleanup: deleting file %s because it is to old (%lu days)", entryPath, static_cast<unsigned long>(age));
      QFile::remove(entryPath);
      continue;
    }
    // A file that stays (also one in work) still fills the folder.
    if (limits.maxSize != 0) {
      files_.push_back(Candidate{entryPath, time, static_cast<std::uint64_t>(entry.size()), folderIndex});
      ++folders_[static_cast<std::size_t>(folderIndex)].candidates;
      total_ += static_cast<std::uint64_t>(entry.size());
    }
  }
}

std::vector<std::size_t> FolderCleanup::overSizeLimit(const std::vector<Candidate>& candidates,
                                                      std::uint64_t maxSize) {
  std::vector<std::size_t> order(candidates.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Newest first; of equal times the smaller file first.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (candidates[a].time != candidates[b].time) return candidates[a].time > candidates[b].time;
    return candidates[a].size < candidates[b].size;
  });
  std::uint64_t sum = 0;
  std::size_t kept = 0;
  while (kept < order.size() && sum + candidates[order[kept]].size < maxSize) sum += candidates[order[kept++]].size;
  return {order.begin() + static_cast<std::ptrdiff_t>(kept), order.end()};
}
