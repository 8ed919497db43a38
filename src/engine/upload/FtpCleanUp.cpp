#include "engine/upload/FtpCleanUp.h"

#include "app/Logs.h"
#include "engine/copy/TargetNames.h"
#include "model/flow/FolderNode.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace {
constexpr qint64 secondsPerDay = 24 * 3600;
}

void cleanUpSettings::takeFolderLimits(const FolderSettings& folder) {
  maxSize = static_cast<std::uint64_t>(std::max(folder.maxsize, 0)) * 1'000'000;
  maxAge = static_cast<std::uint32_t>(std::max(folder.maxage, 0));
  recursive = folder.cleanuprecursive;
}

cleanUpSettings& folderCleanUpRecord(const FolderNode& folder) {
  static std::mutex mutex;
  static std::map<const FolderNode*, std::unique_ptr<cleanUpSettings>> records;
  std::lock_guard guard(mutex);
  auto& record = records[&folder];
  if (!record) record = std::make_unique<cleanUpSettings>();
  record->takeFolderLimits(folder.settings);
  return *record;
}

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

FtpCleanUp::FtpCleanUp(cleanUpSettings& settings, bool oncePerDay, bool nameTimeStamps, QDateTime now)
    : settings_(settings), oncePerDay_(oncePerDay), nameTimeStamps_(nameTimeStamps), now_(std::move(now)) {}

qint64 FtpCleanUp::fileTime(const ftp::FtpListEntry& entry) const {
  QDateTime stamped;
  if (nameTimeStamps_ && copyengine::parseTimeStampedName(entry.name, stamped)) return stamped.toSecsSinceEpoch();
  return entry.modified.isValid() ? entry.modified.toSecsSinceEpoch() : now_.toSecsSinceEpoch();
}

bool FtpCleanUp::cleanUpFTPFolder(ftp::FtpClient& connection) {
  if (settings_.maxSize == 0 && settings_.maxAge == 0) return false;
  const qint64 start = now_.toSecsSinceEpoch();
  if (oncePerDay_ && settings_.maxAge != 0 && start - settings_.lastRun.load() < secondsPerDay) return false;
  settings_.lastRun = start;
  debugLog("cleanUpFTPFolder ");
  if (connection.readDirectory() != ftp::FtpResult::Ok) return false;
  const std::vector<ftp::FtpListEntry> listing = connection.listing();

  std::vector<CleanUpEntry> candidates;
  std::uint64_t total = 0;
  for (auto entry = listing.rbegin(); entry != listing.rend(); ++entry) {
    if (entry->type != ftp::FtpListEntry::File) continue;
    const qint64 time = fileTime(*entry);
    const qint64 days = start > time ? (start - time) / secondsPerDay : 0;
    if (settings_.maxAge != 0 && days > settings_.maxAge) {
      writelog("cleanup: deleting file %s because it is to old (%lu days)", entry->name, static_cast<unsigned long>(days));
      connection.deleteFile(entry->name);
    } else if (settings_.maxSize != 0) {
      candidates.push_back({entry->name, time, entry->size});
      total += entry->size;
    }
  }
  if (settings_.maxSize != 0 && total > settings_.maxSize) {
    for (const CleanUpEntry& doomed : overSizeEntries(std::move(candidates), settings_.maxSize)) {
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
  return false;
}
