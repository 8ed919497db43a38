// Clean-up of the current folder of an open FTP connection: files older than
// the maximum age are deleted, and when the folder still holds more bytes
// than the maximum size, the oldest files go until the newest ones fit.
// No recursion and no folder removal on FTP. Also the remote size query that
// falls back to the listing when the server has no SIZE.
#pragma once

#include "engine/ftp/FtpClient.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <cstdint>
#include <vector>

class FolderNode;
struct FolderSettings;

// A clean-up settings record: one per hot folder, one for all fail folders,
// one for all backup folders. Only `lastRun` changes between passes (written
// without a lock; a race costs at most one extra pass).
struct cleanUpSettings {
  std::uint64_t maxSize = 0;  // bytes; 0 = no size limit
  std::uint32_t maxAge = 0;   // days; 0 = no age limit
  std::atomic<qint64> lastRun{0};  // seconds since 1970 of the last pass begun
  bool recursive = false;

  cleanUpSettings() = default;
  cleanUpSettings(std::uint64_t maxSize, std::uint32_t maxAge) : maxSize(maxSize), maxAge(maxAge) {}
  // A folder's record: `maxsize` is kept in megabytes, the record counts bytes.
  void takeFolderLimits(const FolderSettings& folder);
};

// The clean-up record of an FTP hot folder, with the folder's current limits.
// Process-wide, one per folder, so that the once-a-day rule holds across passes.
cleanUpSettings& folderCleanUpRecord(const FolderNode& folder);

// One candidate of the size limit.
struct CleanUpEntry {
  QString name;
  qint64 time = 0;  // seconds since 1970
  std::uint64_t size = 0;
};

// The entries the size limit removes: newest first (equal times: the smaller
// first), sizes are added up while the sum stays below `maxSize`; the entry
// that makes it reach or pass the limit and every older one are returned.
std::vector<CleanUpEntry> overSizeEntries(std::vector<CleanUpEntry> entries, std::uint64_t maxSize);

class FtpCleanUp {
 public:
  // `oncePerDay`: with a maximum age, skip the pass when the last one began
  // less than a day ago. `nameTimeStamps`: a backup name's time stamp
  // (".yyMMdd_hhmmss") stands for the file's time.
  FtpCleanUp(cleanUpSettings& settings, bool oncePerDay, bool nameTimeStamps,
             QDateTime now = QDateTime::currentDateTime());

  // One pass over the connection's current folder; false when the record asks
  // for nothing, the pass was skipped or the folder cannot be listed.
  bool cleanUpFTPFolder(ftp::FtpClient& connection);

 private:
  qint64 fileTime(const ftp::FtpListEntry& entry) const;

  cleanUpSettings& settings_;
  const bool oncePerDay_;
  const bool nameTimeStamps_;
  const QDateTime now_;
};

// The remote size of `name`: SIZE when the server offers it, else (or when
// that fails) the first file entry of the listing with that name, ignoring
// case. False when neither gives it.
bool ftpRemoteFileSize(ftp::FtpClient& connection, const QString& name, std::uint64_t& size);
