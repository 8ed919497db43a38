// The folders and files of one Vandrel instance, all derived from the program
// folder at start-up and read-only afterwards.
#pragma once

#include <QString>

// The one spelling of the data-file folders, in the program folder and in the
// backup folder alike (names are case-sensitive here).
inline constexpr char dbFilesFolderName[] = "DB files";
inline constexpr char mirrorFilesFolderName[] = "Mirror files";

struct ProgramPaths {
  QString programFile;        // the running executable
  QString programFolder;      // no trailing separator
  QString profile;            // Vandrel.ini
  QString dbFilesFolder;      // "DB files/", trailing separator
  QString mirrorFilesFolder;  // "DB files/Mirror files"
  QString workFolder;         // "Vandrel Data/Workflow/", trailing separator
  QString failFolder;         // work folder + "FAIL/"
  QString flowsFolder;        // "Flows/"
  QString tempFolder;         // "TEMP/"
  QString userIconsFolder;    // "usericons/"
  QString fontsFolder;        // "Fonts/"
  QString socketTempFolder;   // "Socket_temp/"
  QString convertTempFolder;  // "VandrelConvertTemp"
  QString indesignTempFolder; // "VandrelIndesignTemp"
  QString packagesFolder;     // "packages"

  static ProgramPaths forFolder(const QString& programFolder, const QString& programFile);
  // Creates the folders the program needs to exist. When "DB files" is new,
  // the .dat files of an older installation move into it.
  void createFolders() const;
};
