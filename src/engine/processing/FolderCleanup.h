// The clean-up of folders that collect files (hot folders nothing empties,
// target folders, fail folders, backup folders): files older than the maximum
// age are deleted, and when the folder still holds more than the maximum
// size, the oldest files go until the newest ones fit.
//
// Units: the operator enters the maximum size in megabytes, and the settings
// file stores megabytes (`maxsize`, "failmaxsize", "backupmaxsize"); the
// clean-up works in bytes on 64 bits (megabytes x 1,000,000), so limits above
// 4,294 MB work. Ages are whole days.
//
// A file in work is never deleted: the in-work test (the caller sets the one
// of its engine's files in work) is asked before every deletion, and the
// program's hidden temporary targets count as in work unless they are older
// than this process (a killed run's rubbish: the limits apply to them).
//
// One object serves one pass on its caller's thread; it takes no lock (the
// in-work test takes the active-files lock itself).
#pragma once

#include <QDateTime>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

struct CleanupLimits {
  std::uint64_t maxSize = 0;  // bytes; 0: no size limit
  std::uint32_t maxAge = 0;   // days; 0: no age limit
  // Walk sub folders and remove the empty ones afterwards.
  bool recursive = false;

  // The bytes of a limit entered and stored in megabytes.
  static std::uint64_t megabytes(qint64 mb) { return mb > 0 ? static_cast<std::uint64_t>(mb) * 1'000'000u : 0; }
  bool any() const { return maxSize != 0 || maxAge != 0; }
};

// A clean-up settings record: the limits and the start of its last pass
// (seconds since 1970, in memory only). A shared record (the one of all fail
// folders of an engine) may be used by several threads, hence the atomic.
struct CleanupRecord {
  CleanupLimits limits;
  std::atomic<qint64> lastRun{0};
};

class FolderCleanup {
 public:
  // True when the path is a file in work that must stay.
  using InWorkTest = std::function<bool(const QString& path)>;

  FolderCleanup(CleanupRecord& record, bool onceADay, bool nameTimeStamps);
  FolderCleanup(const FolderCleanup&) = delete;
  FolderCleanup& operator=(const FolderCleanup&) = delete;

  // Replaces the in-work test of this pass.
  void setInWorkTest(InWorkTest test) { inWork_ = std::move(test); }
  // The calendar time the ages are measured against (the wall clock by default).
  void setNow(const QDateTime& now) { now_ = now; }

  // One pass over a local folder. False when the limits ask for nothing or
  // the once-a-day rule skipped the pass; true otherwise.
  bool cleanUpFolder(const QString& path);

  // The seam of the FTP half: the checks and bookkeeping before a pass
  // (false: nothing to do), and the choice of the files the size limit
  // deletes from a list of candidates, shared with the local pass.
  bool beginPass();
  struct Candidate {
    QString path;
    qint64 time = 0;  // seconds since 1970
    std::uint64_t size = 0;
    int folder = -1;  // index of its folder entry (local pass)
  };
  // The candidates to delete so that the newest ones stay below maxSize.
  static std::vector<std::size_t> overSizeLimit(const std::vector<Candidate>& candidates, std::uint64_t maxSize);
  // Whole days between a file time and now.
  qint64 ageInDays(qint64 fileTime) const;
  // The time of a file for the clean-up: the time stamp of its name when
  // asked for and present, else its last-write time.
  qint64 fileTime(const QString& name, qint64 lastWrite) const;

 private:
  struct FolderEntry {
    QString path;
    int candidates = 0;
  };
  void walk(int folderIndex);
  bool mayDelete(const QString& path) const;

  CleanupRecord& record_;
  const bool onceADay_;
  const bool nameTimeStamps_;
  qint64 start_;
  qint64 processStart_;  // ms; hidden temporary files older than it are stale
  QDateTime now_;
  InWorkTest inWork_;
  std::vector<Candidate> files_;
  std::vector<FolderEntry> folders_;
  std::uint64_t total_ = 0;
};
