// Files that wait for a status code from Quorvane. Once Quorvane confirmed the
// package that carried a file, its File record becomes a small WaitFile and
// the file itself stays in the temporary folder; when the status arrives the
// entry is activated: a new File goes back into the files in work at the
// action that waits. The list is kept sorted (project code, name, folder,
// ignoring case) and survives restarts in waitFiles.dat.
//
// Each waiting file carries the extended attribute "user.VandrelBackup"
// ("1", a line end and its waitFiles.dat line, CR LF): it identifies a stray
// copy to an operator; the program never reads it back.
//
// Locks: the list lock guards both vectors and every entry's fields; no file
// is read, copied or deleted while it is held (a busy entry stays alive
// outside it). Activation takes
// the active-files lock before the list lock, never the other way round.
#pragma once

#include "app/Guid.h"
#include "model/files/File.h"
#include "model/flow/FolderNode.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

class CSave;
class FlowModel;
class FolderNode;
class ProjectType;
class templateType;

class waitFilesType;

struct WaitFile : MonitorItemHead {
  static constexpr int nodeTypeWaitFile = 26;

  WaitFile() : MonitorItemHead(nodeTypeWaitFile) {}

  // Copies the identity of `file` (the caller then deletes the File).
  void initFromFile(const File& file);
  // From the reader's current line: at least 9 fields; the GUID only with exactly 10.
  bool readRecord(const CSave& reader);
  // The entry's waitFiles.dat line without its line end.
  QString recordLine() const;
  void formatRecord(CSave& writer) const;

  FolderNode* findFolder() const;
  // The first template of the folder whose name pattern matches the name.
  templateType* findTemplate() const;

  // The backup copy under the backup folder: files/<temporary sub folder>/<name>.
  QString getBackupPath() const;
  // Copies the temporary file there (file I/O: call it without the list
  // lock, with the entry marked busy); true when the copy is complete. The
  // caller sets `backedUp` under the list lock.
  bool copyToBackup() const;
  // Writes the backup stream onto `path` (the temporary path when empty).
  void saveBackupInfo(const QString& path = {}) const;
  void deleteBackUpFile();

  // Builds a File in work from the entry (see waitFilesType::activate).
  File* activate(const QString* reason, bool keepWaiting);

  QString name;
  QString folder;  // ends with a separator
  QString projectCode;
  QString itemCode;
  QString tempPath;
  QString md5;
  CGuid waitGuid;
  std::int64_t size = 0;
  bool backedUp = false;
  bool busy = false;
  std::uint64_t time = 0;  // seconds since 1970
  ProjectType* project = nullptr;
  // The list that holds the entry (set when it is listed).
  waitFilesType* list = nullptr;
};

struct WaitFilesSettings {
  QString dbFilesFolder;       // waitFiles.dat; ends with a separator
  QString backupFolder;        // empty: no backup copies; ends with a separator
  bool backupFolderInUse = false;  // the settings save also writes the list there
  QString defaultFailFolder;   // ends with a separator
  QString tempFolder;          // the temporary folder of the files in work
};

class waitFilesType {
 public:
  // Entries find their folders and templates in `model`.
  // `writer` is the model's data-file writer (its lock before the list's).
  waitFilesType(FlowModel& model, CSave& writer) : model_(model), writer_(writer) {}
  waitFilesType(const waitFilesType&) = delete;
  waitFilesType& operator=(const waitFilesType&) = delete;

  FlowModel& model() const { return model_; }

  void setSettings(const WaitFilesSettings& settings);
  WaitFilesSettings settings() const;
  std::recursive_mutex& mutex() { return mutex_; }

  void setPending();
  bool viewChanged() const;
  void clearViewChanged();

  // A new entry for `file` (replace mode of its folder); null when it was a
  // duplicate. Changes the list only: the files of replaced entries and
  // duplicates are deleted, and the new entry's backup copy and backup stream
  // written, by finishFileWork, which the caller runs after leaving its locks.
  WaitFile* addWaitFile(const File& file, ReplaceMode replaceMode);
  // The file work that addWaitFile left: call it without the active-files lock.
  void finishFileWork();
  WaitFile* find(const CGuid& guid, const QString& name, const QString& folder, const QString& md5);
  WaitFile* findByItemCode(const QString& itemCode, const QString* projectCode, const QString* name);
  WaitFile* findByHash(const QString& md5);
  // Activates the waiting files of the upload that `file` belongs to (a status
  // arrived for it): with `sameProject` the entries of its project code with
  // another item code, else those of its item code in another project; each
  // from its folder and matched by its template. They come back waiting
  // (state 7) and activated. With `remove` the entries leave the list (their
  // backup copies go in finishFileWork). Call it under the active-files lock.
  void activateFiles(const File& file, bool sameProject, bool remove);
  // A waiting action was added to a template of `folder`, or waits for
  // another status now: every entry of the folder leaves the list and goes
  // back into work at its template's first waiting action, ready to be
  // reported to Quorvane again (state 6). Takes the active-files lock.
  void moveToActive(const QString& folder);
  // Quorvane moved item `oldItemCode` of `source` to `newItemCode` of
  // `target`: the entries of that item take the new item code (with page
  // numbers: the same number, padded to the entry's width) and the target's
  // project code in their names. An entry that already had the new name is
  // failed. The files on disk keep their temporary paths. Call it under the
  // active-files lock.
  void moveItem(const ProjectType& source, const ProjectType& target, const QString& oldItemCode,
                const QString& newItemCode);
  std::size_t size() const;
  // A copy of the entry pointers in list order (valid while they are listed).
  std::vector<WaitFile*> entries() const;

  void remove(WaitFile* entry);
  void purgeRemoved();
  void resort(WaitFile* entry);
  // Deletes every entry's temporary file (when it lies in the temporary folder) and every entry.
  void clear();

  bool load();
  bool save();

  // Fails entries whose project is gone (with `removeUnknown`); resolves projects.
  void validateProjects(bool removeUnknown);
  // Fails entries whose folder, template or waiting action is gone (at each
  // start of processing, and after an element of the flows was removed).
  // Takes the active-files lock.
  void validateFolders();
  // Old waiting files in work: state 7 with status flags, written by earlier
  // versions. Takes the active-files lock.
  bool hasOldWaitFiles() const;
  // Turns old waiting files in work into entries.
  void addOldWaitFiles();
  // Copies every entry without a backup copy (the backup worker's body).
  void backUpAll();

  // The folder dialog's check: the entries of `folder` that have a newer
  // entry of the same item code and project code there. `ask` gets the
  // message and whether it may offer to delete (not while processing runs)
  // and answers Yes; on Yes `runDeleting` runs the deleting of the older
  // entries and their files (on a wait window's worker, whose stop ends it
  // between entries). Returns the number of older entries.
  using DuplicatesQuestion = std::function<bool(const QString& message, bool offerDelete)>;
  using DuplicatesDeleting =
      std::function<void(int count, const std::function<void(const std::stop_token&)>& deleting)>;
  int checkDuplicates(const FolderNode& folder, bool processingRuns, const DuplicatesQuestion& ask,
                      const DuplicatesDeleting& runDeleting);

  // The options' check of the temporary files and backup copies, on a wait
  // window's worker: an entry whose temporary file is missing or of another
  // size leaves the list; with `backupWaitFiles` each backup copy is
  // compared (a missing or wrong one clears the entry's backed-up mark) and
  // the copies no entry owns are listed. `stop` ends it early (its report is
  // then incomplete). It asks nothing: the operator decides on the strays
  // between the steps, and finishBackupCheck ends the check.
  struct BackupCheck {
    QString report;         // the problems, up to about 1,000 characters
    int errors = 0;
    int withoutBackup = 0;  // entries without a backup copy
    std::vector<QString> strays;  // the copies of the backup folder no entry owns, sorted
  };
  BackupCheck checkBackupFolder(bool backupWaitFiles, const std::stop_token& stop = {});
  // Deletes the strays the operator let go (none when he said No; `stop`
  // ends the deleting) and the folders they leave empty, and wakes the
  // backup worker.
  void finishBackupCheck(const std::vector<QString>& strays, const std::stop_token& stop = {});

 private:
  std::size_t sortedPlace(const QString& projectCode, const QString& name, const QString& folder, bool* exists) const;
  void moveToRemoved(std::size_t index);

  FlowModel& model_;
  CSave& writer_;
  mutable std::recursive_mutex mutex_;
  std::vector<std::unique_ptr<WaitFile>> entries_;
  std::vector<std::unique_ptr<WaitFile>> removed_;
  std::vector<QString> doomed_;          // files to delete in finishFileWork
  std::vector<WaitFile*> newEntries_;    // entries whose copy finishFileWork makes
  bool changed_ = false;
  bool viewChanged_ = false;
  WaitFilesSettings settings_;
};

