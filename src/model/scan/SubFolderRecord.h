// A sub folder's record in the folder databases (model/scan/FolderDatabase.h):
// its number in subfolders.dat, its archive file and its rename links as
// read, before they are resolved to sub folders. The sub folder holds it
// (subFolderType::record) under its lock; the save numbers it and writes it,
// the load reads it, and resetting the database forgets the archive.
#pragma once

#include <QString>

struct SubFolderRecord {
  int number = 0;       // in the folder databases; 0: not numbered yet
  QString archiveName;  // its file in the "Mirror files" folder; empty: none
  int renameFromNumber = -1;  // the rename links as read from the database
  int renameToNumber = -1;
};
