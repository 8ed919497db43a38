// The settings of a hot folder that the folder dialogs copy from folder to
// folder, and the modes among them that decide how its tree is scanned.
#pragma once

#include <QChar>
#include <QString>

#include <cstdint>

// `mirror` of a hot folder: what intake does with its files (the table in
// docs/ftp-hot-folders.md). Any other number read from a file counts as a mirror.
enum MirrorMode : int {
  mirrorOff = 0,        // moved into the temporary folder
  mirrorNormal = 1,     // copied; files written into the folder count as handled
  mirrorLeaveFile = 2,  // copied; the original stays
  mirrorInPlace = 3,    // processed where it lies, not copied
};

// `replaceexisting` of a hot folder: what a new file replaces among the files
// already in work (and waiting).
enum ReplaceMode : int {
  replaceNone = 0,          // "Process all files completely": nothing is replaced
  replaceSameName = 1,      // "Replace files with identical filenames"
  replaceSameItemCode = 2,  // "Replace files that matches just project code and item code"
};

// The settings the folder dialogs copy from folder to folder (and new folders
// copy from the default folder node). Defaults are those of a new folder.
struct FolderSettings {
  bool movefail = false;
  bool recursive = false;
  bool writethrough = false;
  bool ftpsizecheck = false;
  bool recursivescanonce = false;
  bool deactivated = false;
  bool readhiddensystem = false;
  ReplaceMode replaceexisting = replaceNone;
  MirrorMode mirror = mirrorOff;
  int maxsize = 0;  // MB
  int maxage = 0;   // days
  bool cleanuprecursive = false;
  int vandrelmaxage = 0;  // days
  bool maxagedelete = false;
  QString description;  // the display text; the path unless set

  QString ftphostname;
  QString ftpusername;
  QString ftppassword;  // in clear in memory only
  QString ftpfolder = QStringLiteral("/");
  QChar separator = QLatin1Char('/');
  bool passiveftp = false;
  std::uint16_t ftpport = 21;
  bool remote = false;     // set by an `ftpfolder` attribute
  bool ftpServer = false;  // own FTP server settings (set by `ftpport`)

  int maxuploadthreads = 0;
  int ftpbusy = 2000;   // ms
  int checkchange = 0;  // seconds a file must stay unchanged
  int tcpwindow = 0;
  int ftpdownloadthreads = 0;
  int folderProjectCodeFlag = 0;  // legacy `nopccheck`: 0 unset, 1 "1", 2 other

  bool fullimage = false;
  bool mirrortimestamp = false;
  bool nomove = false;
  bool monitor = false;
  bool monitorrecursive = false;
  bool monitortarget = false;
  bool extractfonts = false;
  bool enableactivation = false;
  int monitortime = 10;        // minutes
  int monitortargettime = 10;  // minutes (see docs/model.md)
  int macinfoconvert = 0;
  bool resetstoredstatuscodes = false;
  bool resetstoredstatuscodespc = false;
  std::uint64_t maxtempsize = 0;  // bytes; 0 no limit
};
