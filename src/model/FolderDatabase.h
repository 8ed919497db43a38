// The folder databases: what mirror folders know of their trees survives a
// restart in three kinds of data file in the DB files folder:
//   subfolders.dat        one line per sub folder of every mirror folder in use
//   Mirror files/<name>   one archive file per sub folder with its found-file lines
//   <n>.files.dat         written at a clean close only: every found-file line of
//                         mirror folder n, each with its sub folder number;
//                         renamed to "<n>.files.dat.OLD" once read
// All are CSave data files (entry-count line, UTF-8, tab-separated fields).
//
// Saving runs with the settings save (holding the CSave lock, and each
// folder's tree lock while its tree is written); loading runs before any
// worker scans.
#pragma once

#include <QString>

#include <functional>

class FlowModel;

struct FolderDatabasePaths {
  QString dbFolder;      // the DB files folder, with a trailing separator
  QString backupFolder;  // archive copies go to "<backupFolder>/DB files/Mirror files/"; empty: none
};

// The folder that holds the archive files (trailing separator).
QString mirrorFilesFolder(const QString& dbFolder);

// The paths the last save or load used (resetting a sub folder's database
// deletes its archive file there).
void setFolderDatabasePaths(const FolderDatabasePaths& paths);
FolderDatabasePaths folderDatabasePaths();

// Writes the archive files of the changed sub folders and subfolders.dat;
// with `closing`, also one "<n>.files.dat" per mirror folder. The folder
// numbers are those the settings writer gives (used folders counted from 1).
// False when a file could not be written (the next save tries again).
bool saveFolderDatabases(FlowModel& model, const FolderDatabasePaths& paths, bool closing);

// Rebuilds the sub folder trees of the mirror folders from subfolders.dat,
// then fills them from "<n>.files.dat" or, when there is none, from the
// archive files. `status` gets the progress texts of the splash screen.
void loadFolderDatabases(FlowModel& model, const FolderDatabasePaths& paths,
                         const std::function<void(const QString&)>& status = {});
