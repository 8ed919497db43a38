// One entry of a folder scan: a file seen in a hot folder, with its checks
// and the File made from it (owned: deleted with the entry). Changed only
// under the lock of its sub folder.
#pragma once

#include "model/files/File.h"
#include "model/files/LockedList.h"

#include <QFileInfo>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

enum FoundFileScanState : int {
  scanReady = 0,
  scanUnstable = 1,     // new or changed, not yet stable
  scanHandled = 2,
  scanWritten = 3,      // written by the program and finished
  scanBeingWritten = 4,
  scanToDelete = 5,     // mirror
  scanOfferedAgain = 6,
  scanDownloading = 7,  // taken by a download worker
};

// An interrupted download's file joins its model's list of files whose
// transfer can resume (FlowModel::resumeFiles), and leaves it again when the
// transfer resumes or the file goes; leaving a list it is not on does nothing.
void joinResumeList(File& file, lockedPtrList<File>& list);
void leaveResumeList(File& file);

class FoundFile {
 public:
  // From explicit values; any folder part of `name` is cut off.
  FoundFile(const QString& name, std::uint64_t size, std::int64_t time);
  // Empty, for a database line.
  FoundFile();
  // With a File: deletes its temporary copy from the disk and the record.
  ~FoundFile();
  FoundFile(const FoundFile&) = delete;
  FoundFile& operator=(const FoundFile&) = delete;

  // The later of last-write and creation (status change) time, seconds since 1970.
  static std::int64_t fileTime(const QFileInfo& entry);

  // The File made from this entry is handed over. In a mirror folder
  // (`mirrored`) an unchanged content (same md5 as before, not offered again)
  // deletes the record at once and returns true: the caller must not use it again.
  bool attachFile(std::unique_ptr<File> made, bool mirrored);
  // The program finished writing the file (at `path`, when given).
  void copyFinished(const QString* path);

  // Holds the File of an interrupted download until the transfer resumes.
  void keepFile(std::unique_ptr<File> file) { file_ = std::move(file); }
  File* file() const { return file_.get(); }
  std::unique_ptr<File> releaseFile() { return std::move(file_); }

  // A new listing sets it while a download worker may be reading it.
  std::atomic<std::uint32_t> templateIndex{0};
  std::uint32_t crc32 = 0;
  std::uint64_t size = 0;
  std::array<std::uint8_t, 16> md5{};
  QString renameTo;  // empty: none
  std::int64_t time = 0;
  int seen = 1;
  int scanState = scanReady;
  // Its tree knew it at another place before a move of its directory
  // brought it here (a hot folder inside this one takes it as handled).
  bool knownElsewhere = false;
  std::uint64_t firstSeenTick = 0;
  File* sourceFile = nullptr;  // not owned: the file whose copy this entry stands for
  QString name;

 private:
  std::unique_ptr<File> file_;
};
