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

// What a clean-up pass removes: files over `maxAge` days, then the oldest
// until the rest fits `maxSize`.
struct CleanUpLimits {
  std::uint64_t maxSize = 0;  // bytes; 0 = no size limit
  std::uint32_t maxAge = 0;   // days; 0 = no age limit
  bool recursive = false;

  // A folder's limits: `maxsize` is kept in megabytes, the limits count bytes.
  static CleanUpLimits ofFolder(const FolderSettings& folder);
};

// A clean-up record of its own: one for all fail folders, one for all backup
// folders (an FTP hot folder keeps its `lastRun` in the folder record). Only
// `lastRun` changes between passes (a race costs at most one extra pass).
struct cleanUpSettings : CleanUpLimits {
  std::atomic<qint64> lastRun{0};  // seconds since 1970 of the last pass begun

  cleanUpSettings() = default;
  cleanUpSettings(std::uint64_t maxSize, std::uint32_t maxAge) : CleanUpLimits{maxSize, maxAge} {}
};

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
  // `lastRun`: seconds since 1970 of the last pass begun, shared by every
  // pass over the same folder.
  FtpCleanUp(const CleanUpLimits& limits, std::atomic<qint64>& lastRun, bool oncePerDay, bool nameTimeStamps,
             QDateTime now = QDateTime::currentDateTime());
  FtpCleanUp(cleanUpSettings& settings, bool oncePerDay, bool nameTimeStamps,
             QDateTime now = QDateTime::currentDateTime())
      : FtpCleanUp(settings, settings.lastRun, oncePerDay, nameTimeStamps, std::move(now)) {}
  // An FTP hot folder's pass, with the folder's current limits.
  static FtpCleanUp ofFolder(FolderNode& folder, bool oncePerDay);

  // One pass over the connection's current folder; false when the record asks
  // for nothing, the pass was skipped or the folder cannot be listed.
  bool cleanUpFTPFolder(ftp::FtpClient& connection);

 private:
  qint64 fileTime(const ftp::FtpListEntry& entry) const;

  const CleanUpLimits limits_;
  std::atomic<qint64>& lastRun_;
  const bool oncePerDay_;
  const bool nameTimeStamps_;
  const QDateTime now_;
};

// The remote size of `name`: SIZE when the server offers it, else (or when
// that fails) the first file entry of the listing with that name, ignoring
// case. False when neither gives it.
bool ftpRemoteFileSize(ftp::FtpClient& connection, const QString& name, std::uint64_t& size);
