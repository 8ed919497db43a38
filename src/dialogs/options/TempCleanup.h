// Clears the temporary folder of files nothing refers to any more: every
// file of each first-level sub folder whose path no waiting file and no
// file in work uses is deleted, and a sub folder left empty is removed.
// Files directly in the folder and deeper sub folders are not touched.
// The paths in use are indexed once, so a large folder is checked in one
// pass; only files actually deleted count in the total. A waiting file
// whose temporary file is gone is reported.
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>

namespace dialogs {

// The temporary files the lists refer to.
struct TemporaryPathsInUse {
  QStringList waiting;  // of the waiting files
  QStringList active;   // of the files in work
};

struct TempCleanupResult {
  int checked = 0;
  int deleted = 0;
  std::uint64_t deletedBytes = 0;
  QStringList notDeleted;      // files that could not be deleted
  QStringList removedFolders;  // empty sub folders removed
  QStringList missingWaiting;  // waiting files whose temporary file is gone
  bool stopped = false;
};

// `progress` gets the status texts as the clean-up goes ("Checking file %i
// (%s)" every hundred files); `stop` ends it between two files.
TempCleanupResult cleanUpTemporaryFolder(const QString& tempFolder, const TemporaryPathsInUse& pathsInUse,
                                         const std::atomic<bool>& stop,
                                         const std::function<void(const QString&)>& progress);

// "Deleted %lu files (%I64u MB)", the files that stayed and the waiting
// files whose temporary file is missing.
QString tempCleanupReport(const TempCleanupResult& result);

}  // namespace dialogs
