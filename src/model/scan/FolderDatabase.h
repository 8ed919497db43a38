// The folder databases: what mirror folders know of their trees survives a
// restart in three kinds of data file in the DB files folder:
//   subfolders.dat        one line per sub folder of every mirror folder in use
//   Mirror files/<name>   one archive file per sub folder with its found-file lines
//   <n>.files.dat         written at a clean close only: every found-file line of
//                         mirror folder n, each with its sub folder number;
//                         renamed to "<n>.files.dat.OLD" once read
// All are CSave data files (entry-count line, UTF-8, tab-separated fields).
//
// Saving runs with the settings save (holding the model's data-file writer's
// lock, and each folder's tree lock while its tree is written); loading runs
// before any worker scans.
#pragma once

#include <QString>

#include <functional>
#include <mutex>
#include <set>
#include <vector>

class CSave;
class SubFolderOwner;
class subFolderType;

struct FolderDatabasePaths {
  QString dbFolder;      // the DB files folder, with a trailing separator
  QString backupFolder;  // archive copies go to "<backupFolder>/DB files/Mirror files/"; empty: none
};

// The folder that holds the archive files (trailing separator).
QString mirrorFilesFolder(const QString& dbFolder);

// What the folder databases of one model keep between saves
// (SubFolderOwner::folderDatabases): the paths the last save or load used
// (resetting a sub folder's database deletes its archive file there), and the
// archive names given out during this run. Its own leaf lock guards both.
class FolderDatabaseState {
 public:
  void setPaths(const FolderDatabasePaths& paths);
  FolderDatabasePaths paths() const;
  // A name unique among the files of `folder` and the names given out so far.
  QString makeArchiveName(const QString& key, const QString& folder);

 private:
  mutable std::mutex mutex_;
  FolderDatabasePaths paths_;
  unsigned long nextArchive_ = 0;
  std::set<QString> archivesGiven_;
};

// A mirror folder with the number the settings writer gives it (used
// folders counted from 1).
struct NumberedFolder {
  SubFolderOwner* folder = nullptr;
  int number = 0;
};

// Deletes the archive files of `sub` and of its descendants and forgets
// their names; they are written anew at the next save.
void resetMirrorDatabase(subFolderType& sub);

// The folders are a model's (model/flow/FolderDatabases.h gives them), and
// `state` is that model's.
//
// Writes the archive files of the changed sub folders of the mirror folders
// `folders` and subfolders.dat; with `closing`, also one "<n>.files.dat" per
// mirror folder. `writer` is the model's data-file writer (held for the whole
// save). False when a file could not be written (the next save tries again).
bool saveFolderTrees(FolderDatabaseState& state, const std::vector<NumberedFolder>& folders, CSave& writer,
                     const FolderDatabasePaths& paths, bool closing);

// Rebuilds the sub folder trees of the mirror folders among `folders` (every
// folder of the model, numbered from 1 in list order) from subfolders.dat,
// then fills them from "<n>.files.dat" or, when there is none, from the
// archive files. `status` gets the progress texts of the splash screen.
void loadFolderTrees(FolderDatabaseState& state, const std::vector<SubFolderOwner*>& folders, CSave& reader,
                     const FolderDatabasePaths& paths, const std::function<void(const QString&)>& status = {});

// The trees an older settings file brought with it (model/settings/SubFolderXml.h)
// in place of subfolders.dat, in the mirror folders `folders`: the archive
// files they name, which lay in the DB files folder itself, move into
// "Mirror files" and fill the trees; then the rename links are resolved.
void loadSettingsFolderTrees(FolderDatabaseState& state, const std::vector<SubFolderOwner*>& folders, CSave& reader,
                             const FolderDatabasePaths& paths);
