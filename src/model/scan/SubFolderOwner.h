// What a sub folder tree needs of the hot folder that holds it: the folder's
// settings and path, its tree lock and root, the walks' marks, its folder
// error, its synchronised folders and the records of its model that follow
// the tree (FolderNode implements it). The look-ups into a synchronised
// folder's tree need nothing but the tree, and are answered here.
//
// Threads and locks are those of SubFolder.h: the tree lock guards what is
// removed from the tree, the root's lock the walks' marks.
#pragma once

#include "model/scan/FolderSettings.h"

#include <QString>

#include <functional>
#include <mutex>
#include <vector>

class FolderDatabaseState;
class FoundFile;
class LoggedOnce;
class subFolderType;

// The entry of a synchronised folder that stands for an entry of a source
// folder, with the lock of the sub folder that holds it (held while the
// result lives).
struct MatchingFile {
  subFolderType* sub = nullptr;
  FoundFile* entry = nullptr;
  std::unique_lock<std::recursive_mutex> lock;
};

class SubFolderOwner {
 public:
  virtual ~SubFolderOwner() = default;

  virtual const FolderSettings& folderSettings() const = 0;
  virtual bool isFtp() const = 0;
  // The path that identifies the folder: the FTP folder path for FTP folders.
  virtual const QString& path() const = 0;
  // The text the window shows for the folder: its description, else its name.
  virtual QString description() const = 0;

  // Guards the structure of the sub folder tree (SubFolder.h).
  virtual std::recursive_mutex& treeLock() const = 0;
  // The root of the folder's tree: its path is the folder's path.
  virtual subFolderType& treeRoot() = 0;
  virtual const subFolderType& treeRoot() const = 0;
  // The hot folder whose tree holds this folder's directory too; null when
  // this folder lies inside none.
  virtual SubFolderOwner* enclosingFolder() const = 0;
  // The folders this one is synchronised with, in list order.
  virtual std::vector<SubFolderOwner*> synchronizedFolders() const = 0;

  // Whether a walk of the tree may go on reading `sub` (FolderNode::continueReading).
  virtual bool continueReading(const subFolderType& sub, bool running, bool& underPriority,
                               const SubFolderOwner* workerFolder = nullptr) const = 0;
  virtual bool noPriorityFolders() const = 0;
  virtual void setResumeFolder(subFolderType* sub) = 0;
  // Sub folders left the tree: the priority and resume marks of the walks
  // drop those `removed` answers true for (under the root's lock).
  virtual void forgetSubFolders(const std::function<bool(const subFolderType*)>& removed) = 0;

  virtual void setFolderError(const QString& text, int errorType) = 0;
  virtual void clearFolderError() = 0;
  // The kind of the folder's error; 0 without one.
  virtual int folderErrorType() const = 0;

  // Work on the files in work, run once the scan has left the tree.
  virtual void queueAfterScan(std::vector<std::function<void()>> jobs) = 0;
  // The directory `oldFolder` of this tree moved to `newFolder`: the files in
  // work that came from it follow, once the scan has left the tree.
  virtual void directoryMoved(const QString& oldFolder, const QString& newFolder) = 0;
  // The files intake rejected and logged; null for a folder of no model.
  virtual LoggedOnce* rejectedFilesLogged() const = 0;
  // The paths and archive names of the model's folder databases; null for a
  // folder of no model.
  virtual FolderDatabaseState* folderDatabases() const = 0;
  // The index of the folder's first template whose name rule matches; -1 when none.
  virtual int matchingTemplate(const QString& name) const = 0;

  // --- the tree as a synchronised folder (MirrorSync.cpp) ---
  // The sub folder of this tree that stands for `other` (a sub folder of a
  // folder this one is synchronised with), following pending renames; null
  // when there is none.
  subFolderType* findMatchingSubFolder(const subFolderType& other);
  // The entry of this tree that stands for `otherEntry` of `otherSub`.
  MatchingFile findMatchingFile(const subFolderType& otherSub, const FoundFile& otherEntry);
  // The sub folder `gone` of a source folder vanished: its counterpart here
  // and the counterparts of its files are marked for deletion.
  void subFolderDeleted(const subFolderType& gone);

 protected:
  SubFolderOwner() = default;
  SubFolderOwner(const SubFolderOwner&) = default;
  SubFolderOwner& operator=(const SubFolderOwner&) = default;
};
