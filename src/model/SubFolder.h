// A folder or sub folder of a hot folder's tree: the sorted list of the files
// the last scans saw in its directory, the files the program is writing into
// it, and its sub folders. The root is held inside its FolderNode; every
// other sub folder is owned by its parent.
//
// Threads: `files`, `writeFiles` and the child list are changed under `lock()`
// (a recursive mutex every sub folder has). The tree is scanned by one thread
// per folder (the folder monitor for local folders); the copy engine's callers
// register and finish their writes from other threads under the same lock.
// Lock order: a folder's lock, then the active-files lock.
#pragma once

#include "model/FoundFile.h"
#include "model/TypedObject.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class FolderNode;
class File;
class subFolderType;

// What a scan needs from the engine: whether processing runs, how a complete
// file is handed to intake, and whether the temporary folder has room.
struct ScanHooks {
  std::function<bool()> running;
  // Hands a complete entry (scanState 0 or 6) to intake.
  std::function<void(FoundFile& entry, subFolderType& where)> offer;
  // False while the folder's limit on bytes in work is reached.
  std::function<bool()> tempHasRoom;
  std::uint32_t discAccessMs = 150;
  bool folderLogging = false;  // -folderlogging
  // The sleep before the first intake of a pass (writers get a moment to finish).
  std::function<void(std::uint32_t ms)> sleep;

  bool isRunning() const { return !running || running(); }
};

class subFolderType : public TypedObject {
 public:
  // More entries than this in a folder that does not mirror raise a warning.
  static constexpr int crowdedFolderEntries = 6000;

  // The root of `owner`'s tree: its path is the folder's path.
  explicit subFolderType(FolderNode* owner);
  // A sub folder named `name` below `parent`.
  subFolderType(FolderNode* owner, subFolderType* parent, const QString& name, bool firstScan);
  ~subFolderType() override;
  subFolderType(const subFolderType&) = delete;
  subFolderType& operator=(const subFolderType&) = delete;

  // Renews the display text from the owning folder's path.
  void renewDisplayText();

  // The directory with a trailing separator.
  QString pathText() const;
  bool isRoot() const { return parent == nullptr; }
  std::recursive_mutex& lock() const { return lock_; }

  // Lists the directory and merges the listing into `files` (local folders).
  void readDir(const ScanHooks& hooks);
  // Merges one scanned entry. Returns the stored entry it matches (the
  // scanned one is then dropped), or null when the scanned entry is new and,
  // with `insert`, now belongs to the list.
  FoundFile* findFile(std::unique_ptr<FoundFile>& scanned, bool insert);
  // The binary search of findFile: the first entry not below (time, name).
  bool findPosition(const FoundFile& entry, std::size_t& position) const;
  // One scan of this directory and, for recursive folders, of its sub folders.
  void process(const ScanHooks& hooks);

  void beginScan();
  void folderSeen();
  void newFileSeen();
  void raiseChangeStamp(std::uint64_t tick);
  // Drops the entries that the last listing did not see (deleted or renamed files).
  void clearNotFound();
  // The program writes `name` into this folder for `file`: the scan must not
  // take it as a new file until the write is finished.
  FoundFile* addWriteFile(File& file, const QString& name);
  void deleteWriteFile(const FoundFile* entry);
  // Finished writes replace the listed entries of their name.
  void insertWriteFiles(bool recursive);
  // The directory was removed: the next listing of the parent drops it.
  void deleteFolder();
  // The child whose directory name is `name`, or null.
  subFolderType* findChild(const QString& name) const;
  // The program is writing a file of that name into this folder.
  bool isBeingWritten(const QString& name) const;
  // The entry of that name, or null (under the lock).
  FoundFile* findByName(const QString& name) const;

  FolderNode* owner;
  QString displayText;
  subFolderType* parent = nullptr;
  QString name;  // own directory name; empty for the root
  std::vector<std::unique_ptr<subFolderType>> children;
  std::vector<std::unique_ptr<FoundFile>> files;       // sorted by time, then name ignoring case
  std::vector<std::unique_ptr<FoundFile>> writeFiles;  // being written by the program
  std::int64_t time = 0;
  std::int64_t previousTime = 0;
  std::uint64_t changeTick = 0;
  int missedScans = 0;
  bool toDelete = false;
  bool changed = false;
  bool firstScan = false;
  int entriesSeen = 0;  // directory entries of the last listing

 private:
  void readEntries(const ScanHooks& hooks);
  void dropGoneChildren();

  mutable std::recursive_mutex lock_;
};

// Names a scan never takes: the copy engine's temporary targets
// ".<name>.<random>.vdtmp" and, without `readHidden`, every hidden (dot) file.
bool isIgnoredFileName(const QString& name, bool readHidden);
// The index of the folder's first template whose name rule matches; -1 when none.
int matchingTemplate(const FolderNode& folder, const QString& name);
// The reserved directory of backups inside hot folders.
bool isBackupFolderName(const QString& name);
