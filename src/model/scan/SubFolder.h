// A folder or sub folder of a hot folder's tree: its scan state (`scan`: the
// sorted list of the files the last scans saw in its directory, the files the
// program is writing into it) and its sub folders. The root is held inside its
// FolderNode; every other sub folder is owned by its parent.
//
// Folders that mirror (`mirror` not 0) also give every sub folder an identity
// (`mirror.guid`, stored in the directory itself), keep its scan state in the folder
// databases and keep the trees of their synchronised folders in step (renames,
// creations, deletions; MirrorSync.h).
//
// Threads: `scan.files`, `scan.writeFiles`, the child list and the flags are changed
// under `lock()` (a recursive mutex every sub folder has). Entries and sub
// folders are removed only under the owning folder's tree lock as well
// (FolderNode::treeLock), which is also where download workers claim entries:
// an entry in scanState 7 belongs to the worker that claimed it and is never
// removed or moved by anyone else, and a sub folder that holds such an entry
// is never dropped. Lock order: the folder's tree lock, its sub folder locks (parent
// before child), the sub folder locks of synchronised folders, then the
// active-files lock.
#pragma once

#include "app/Guid.h"
#include "model/scan/FoundFile.h"
#include "model/scan/MirrorLinks.h"
#include "model/scan/SubFolderRecord.h"
#include "model/scan/SubFolderScan.h"
#include "model/files/TypedObject.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class FolderAccess;
class File;
class SubFolderOwner;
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
  // Told, for every listed file still waiting out `checkchange`, the tick at
  // which it becomes due, so the caller can list the folder again at once then.
  std::function<void(std::uint64_t tick)> dueAt;
  // The folder the download worker that walks the tree serves now (none for
  // the folder monitor): see FolderNode::continueReading.
  std::function<const SubFolderOwner*()> workerFolder;

  bool isRunning() const { return !running || running(); }
};

class subFolderType : public TypedObject {
 public:
  // More entries than this in a folder that does not mirror raise a warning.
  static constexpr int crowdedFolderEntries = 6000;

  // The root of `owner`'s tree: its path is the folder's path.
  explicit subFolderType(SubFolderOwner* owner);
  // A sub folder named `name` below `parent`.
  subFolderType(SubFolderOwner* owner, subFolderType* parent, const QString& name, bool firstScan);
  ~subFolderType() override;
  subFolderType(const subFolderType&) = delete;
  subFolderType& operator=(const subFolderType&) = delete;

  // Renews the display text from the owning folder's path.
  void renewDisplayText();

  // The directory with a trailing separator (for FTP folders the remote path).
  QString pathText() const;
  // The path as the logs show it: "<host> <remote path>" for FTP folders.
  QString getPathText() const;
  // The names from the root down to this one (empty for the root).
  QStringList namesFromRoot() const;
  bool isRoot() const { return parent == nullptr; }
  std::recursive_mutex& lock() const { return lock_; }

  // --- scanning (SubFolder.cpp) ---
  // Lists the directory and merges the listing into `files` (local folders).
  void readDir(const ScanHooks& hooks);
  // The parts of a listing any listing (local or FTP) shares: the begin
  // (entries unseen, children missed once more), the directory's identity in
  // mirror folders, one listed directory or file, and the common end.
  void beginScan();
  void identifyDirectory(FolderAccess& access);
  subFolderType& listedDirectory(const QString& name, std::int64_t modified);
  // The index of the template a listed file is kept with: -1 when it is not
  // kept at all. Mirror folders keep files no template matches as handled
  // (`handledOnly`), so that their deletions and renames can be mirrored.
  int templateForListedFile(const QString& name, bool& handledOnly) const;
  // The list holds an entry of the same time, name and size.
  bool isKnownEntry(const FoundFile& scanned) const;
  // Merges a listed file; true when it is new to the list.
  bool mergeListedFile(std::unique_ptr<FoundFile> scanned);
  // A download worker took `entry` (downloaded it and deleted it on the
  // server): it leaves the list (under the tree lock). A listing asked for
  // before then may still show the file; wasTakenSince tells it so.
  void dropTakenEntry(const FoundFile& entry);
  // A worker took the listed file (same name, size and time) at or after `askedTick`.
  bool wasTakenSince(const FoundFile& listed, std::uint64_t askedTick) const;
  // A listing asked for at `askedTick` is through: it no longer showed the files taken before.
  void forgetTakenBefore(std::uint64_t askedTick);
  void finishListing(const ScanHooks& hooks);

  // Merges one scanned entry. Returns the stored entry it matches (the
  // scanned one is then dropped), or null when the scanned entry is new and,
  // with `insert`, now belongs to the list.
  FoundFile* findFile(std::unique_ptr<FoundFile>& scanned, bool insert);
  // The binary search of findFile: the first entry not below (time, name).
  bool findPosition(const FoundFile& entry, std::size_t& position) const;
  // One scan of this directory and, for recursive folders, of its sub folders.
  void process(const ScanHooks& hooks);

  void folderSeen();
  void newFileSeen();
  void raiseChangeStamp(std::uint64_t tick);
  // The end of every listing: entries the listing did not see are dropped;
  // in folders with synchronised folders a vanished file is looked for as a
  // renamed one, and the copies in the synchronised folders are renamed or
  // marked for deletion.
  void clearNotFound();
  // The program writes `name` into this folder for `file`: the scan must not
  // take it as a new file until the write is finished.
  FoundFile* addWriteFile(File& file, const QString& name);
  // The write of `entry` went through under `finalName` (the overwrite rule
  // may have given the file another name): the next listing takes it into
  // the list. `path` (local folders) gives it the time of the written file;
  // else `listedTime` (the folder's listing of it; 0: unknown) does.
  void finishWriteFile(FoundFile& entry, const QString& finalName, const QString* path, std::int64_t listedTime);
  // The write failed: its entry leaves the write list.
  void deleteWriteFile(File& file, FoundFile* entry);
  // Finished writes replace the listed entries of their name.
  void insertWriteFiles(bool recursive);
  // The directory was removed: the next listing of the parent drops it.
  void deleteFolder();
  // The child whose directory name is `name`, or null.
  subFolderType* findChild(const QString& name) const;
  // The program is writing a file of that name into this folder.
  bool isBeingWritten(const QString& name) const;
  // The same, or it wrote it and the end of a listing takes it into the list.
  bool isInWriteList(const QString& name) const;
  // The entry of that name, or null (under the lock).
  FoundFile* findByName(const QString& name) const;
  // True when this sub folder or one below it holds an entry a download
  // worker has claimed (scanState 7).
  bool holdsClaimedEntries() const;
  // The sub folder of this tree (this one or below) whose list holds `entry`.
  subFolderType* findEntryOwner(const FoundFile* entry);
  // Takes `child` out of the tree and deletes it (under the tree lock): the
  // links of the tree to it are cleared and it leaves the priority list.
  void removeChild(subFolderType* child);

  // --- tree queries (MirrorSync.cpp); mirror sync itself is MirrorSync.h ---
  subFolderType* findByGuid(const CGuid& id);
  subFolderType* findByNumber(int wanted);
  // Sizes and counts of all entries and of those still waiting (0, 1, 6).
  void countFiles(std::uint64_t& bytes, std::uint64_t& count, std::uint64_t& waitingBytes,
                  std::uint64_t& waitingCount) const;

  // The hot folder whose tree this is (a FolderNode); null for a tree of no folder.
  SubFolderOwner* owner;
  QString displayText;
  subFolderType* parent = nullptr;
  QString name;  // own directory name; empty for the root
  // Resumes the zip conversion that waits for this folder to be removed
  // (under the folder's lock; run by the scan that removed it, once it has
  // left the tree: FolderNode::queueAfterScan).
  std::function<void()> zipJob;
  std::vector<std::unique_ptr<subFolderType>> children;
  // Its scan state: the listed and written files, times, missed scans (SubFolder.cpp).
  SubFolderScan scan;

  // Its identity and links among synchronised folders (MirrorSync keeps them in step).
  MirrorLinks mirror;
  // Its record in the folder databases (FolderDatabase.cpp reads and writes it).
  SubFolderRecord record;

 private:
  void readEntries(const ScanHooks& hooks);
  void dropGoneChildren();
  void processEntries(const ScanHooks& hooks, const std::function<bool()>& mayGoOn);
  void removeEmptyChild(subFolderType& child);

  mutable std::recursive_mutex lock_;
  // The files workers took since the oldest listing that may still show them (under lock_).
  struct TakenFile {
    QString name;
    std::uint64_t size = 0;
    std::int64_t time = 0;
    std::uint64_t tick = 0;
  };
  std::vector<TakenFile> taken_;
};

// Names a scan never takes: the copy engine's temporary targets
// (any hidden name ending ".vdtmp") and, without `readHidden`, every hidden (dot) file.
bool isIgnoredFileName(const QString& name, bool readHidden);
// The reserved directory of backups inside hot folders.
bool isBackupFolderName(const QString& name);
// Reads the file once for its md5 and CRC-32 (into the entry); false, with a
// user-log line, when it cannot be read.
bool computeFileDigest(const QString& path, FoundFile& entry);
// A name from a listing that may become a local file or directory name and a
// field of the data files: a plain name without control characters.
bool isStorableName(const QString& name);
