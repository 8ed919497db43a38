/*
 * Deletes files from an FTP connection's current folder by age and then by total size, and finds
 * out the size of a remote file. A pass first checks its limits and the time of the last pass,
 * then lists the folder once; files that survive the age test become the candidates of the size
 * test.
 */
#include "engine/upload/FtpCleanUp.h"

#include "app/Logs.h"
#include "engine/copy/TargetNames.h"
#include "model/flow/FolderNode.h"

#include <algorithm>

namespace {
constexpr qint64 secondsPerDay = 24 * 3600;
}

CleanUpLimits CleanUpLimits::ofFolder(const FolderSettings& folder) {
  // Negative settings are raised to 0 before the unsigned cast, which would otherwise turn them
  // into huge limits. A maxsize of 5 becomes 5,000,000 bytes.
  return {static_cast<std::uint64_t>(std::max(folder.maxsize, 0)) * 1'000'000,
          static_cast<std::uint32_t>(std::max(folder.maxage, 0)), folder.cleanuprecursive};
}

// With a limit of 100 and sizes 40, 50, 30 from newest to oldest, the sums are 40, 90, 120, so the
// third entry and all after it are returned. A limit of 0 would return every entry, so the caller
// must rule it out.
std::vector<CleanUpEntry> overSizeEntries(std::vector<CleanUpEntry> entries, std::uint64_t maxSize) {
  std::stable_sort(entries.begin(), entries.end(), [](const CleanUpEntry& a, const CleanUpEntry& b) {
    if (a.time != b.time) return a.time > b.time;
    return a.size < b.size;
  });
  std::uint64_t sum = 0;
  auto first = entries.begin();
  for (; first != entries.end(); ++first) {
    sum += first->size;
    if (sum >= maxSize) break;
  }
  return {first, entries.end()};
}

FtpCleanUp::FtpCleanUp(const CleanUpLimits& limits, std::atomic<qint64>& lastRun, bool oncePerDay,
                       bool nameTimeStamps, QDateTime now)
    : limits_(limits), lastRun_(lastRun), oncePerDay_(oncePerDay), nameTimeStamps_(nameTimeStamps),
      now_(std::move(now)) {}

FtpCleanUp FtpCleanUp::ofFolder(FolderNode& folder, bool oncePerDay) {
  return {CleanUpLimits::ofFolder(folder.settings), folder.ftpCleanUpLastRun, oncePerDay, false};
}

// A file with neither a usable name stamp nor a listed date counts as modified now: its age is 0
// and it sorts among the newest.
qint64 FtpCleanUp::fileTime(const ftp::FtpListEntry& entry) const {
  QDateTime stamped;
  if (nameTimeStamps_ && copyengine::parseTimeStampedName(entry.name, stamped)) return stamped.toSecsSinceEpoch();
  return entry.modified.isValid() ? entry.modified.toSecsSinceEpoch() : now_.toSecsSinceEpoch();
}

bool FtpCleanUp::cleanUpFTPFolder(ftp::FtpClient& connection) {
  if (limits_.maxSize == 0 && limits_.maxAge == 0) return false;
  const qint64 start = now_.toSecsSinceEpoch();
  // Applies only with an age limit; a pass with a size limit alone runs on each call. A gap of
  // 86,399 seconds skips, 86,400 runs.
  if (oncePerDay_ && limits_.maxAge != 0 && start - lastRun_.load() < secondsPerDay) return false;
  lastRun_ = start;
  debugLog("cleanUpFTPFolder ");
  if (connection.readDirectory() != ftp::FtpResult::Ok) return false;
  // The loop walks its own copy, so nothing deleteFile does to the client can disturb the
  // iterators.
  const std::vector<ftp::FtpListEntry> listing = connection.listing();

  std::vector<CleanUpEntry> candidates;
  std::uint64_t total = 0;
  for (auto entry = listing.rbegin(); entry != listing.rend(); ++entry) {
    if (entry->type != ftp::FtpListEntry::File) continue;
    const qint64 time = fileTime(*entry);
    // Whole days only: with maxAge 7, a file aged 7 days and 23 hours counts as 7 and stays, and
    // one of 8 days goes. A time in the future gives 0.
    const qint64 days = start > time ? (start - time) / secondsPerDay : 0;
    if (limits_.maxAge != 0 && days > limits_.maxAge) {
      writelog("cleanup: deleting file %s because it is to old (%lu days)", entry->name, static_cast<unsigned long>(days));
      connection.deleteFile(entry->name);
    } else if (limits_.maxSize != 0) {
      candidates.push_back({entry->name, time, entry->size});
      total += entry->size;
    }
  }
  if (limits_.maxSize != 0 && total > limits_.maxSize) {
    for (const CleanUpEntry& doomed : overSizeEntries(std::move(candidates), limits_.maxSize)) {
      writelog("cleanup: deleting file %s because maxsize in folder has been exceeded file size %llu", doomed.name,
               static_cast<unsigned long long>(doomed.size));
      connection.deleteFile(doomed.name);
    }
  }
  return true;
}

bool ftpRemoteFileSize(ftp::FtpClient& connection, const QString& name, std::uint64_t& size) {
  if (connection.isFeatureSupported(ftp::FtpFeature::Size) && connection.getFileSize(name) == ftp::FtpResult::Ok) {
    size = connection.fileSize();
    return true;
  }
  if (connection.readDirectory() != ftp::FtpResult::Ok) return false;
  for (const ftp::FtpListEntry& entry : connection.listing()) {
    if (entry.type == ftp::FtpListEntry::File && entry.name.compare(name, Qt::CaseInsensitive) == 0) {
      size = entry.size;
      return true;
    }
  }
  // `size` is written only on the paths that return true.
  return false;
}
