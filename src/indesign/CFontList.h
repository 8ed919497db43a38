// The program's font library: a folder of font files chosen by the operator
// (`indesignfonts`) and an index of every face in it, kept in fontlist.dat
// in the DB Files folder. InDesign documents look missing fonts up here by
// full name or PostScript name (CInDesignDoc::checkFonts) and copy the
// matching files into InDesign's fonts folder; a document's own "Fonts"
// folder (also the "__MACOSX" twin of an unpacked Mac archive, whose
// resource-fork fonts become PFB files) is added to the library first.
//
// One object for the program. Its own lock guards every member (the loader,
// the InDesign worker, the font import and the options page use it from
// their threads).
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

struct fontEntry {
  QString psName;    // normalized PostScript name
  QString path;      // full path of the font file
  QString fullName;  // normalized full name
  int type = 0;      // 0 a non-TrueType face, 1 TrueType/OpenType (SFNT), 3 without PostScript font information
};

// Removes every character below "!", every "-" and every ".", then lower case.
QString normalizeFontName(const QString& name);

class CFontList {
 public:
  enum Kind { fromFolderScan = 0, singleFile = 1, resourceForkFont = 2 };

  // `fontsFolder`: the library folder; `dbFilesFolder`: where fontlist.dat
  // lives; `programFontsFolder`: InDesign's fonts folder of the program
  // (scanFolderForFont). Folders end with a separator.
  CFontList(QString fontsFolder, QString dbFilesFolder, QString programFontsFolder);
  ~CFontList();
  CFontList(const CFontList&) = delete;
  CFontList& operator=(const CFontList&) = delete;

  // Reads fontlist.dat; the number of its first line (0 when it is none).
  int load();
  // Sorts, removes duplicates, writes fontlist.dat (deletes it when empty).
  void saveList();
  // Rebuilds the library from the fonts folder. `progress` gets the
  // progress texts; a `stop` that turns true ends the scan between two
  // files and keeps the library as it was (false then).
  bool scanFontFolder(const QString& fontsFolder, const std::atomic<bool>* stop = nullptr,
                      std::function<void(const QString&)> progress = {});
  // Adds the fonts of `folder` and its subfolders; logs and skips bad files.
  void processFolder(const QString& folder);
  // Adds the fonts of the "Fonts" folder of a document's folder (ending with a separator).
  void processLocalFolder(const QString& documentFolder);
  // Adds the faces of one file; the entry added last. Throws CWException
  // (fail-now flag) when FreeType cannot start or the file is no font.
  std::optional<fontEntry> processFile(const QString& path, Kind kind, const QString& targetName = {});
  // The path of the file's copy in the library; empty when an identical file is already there.
  QString findFontfolderName(const QString& file, const QString& targetName = {});
  static bool compareFiles(const QString& a, const QString& b);
  // Add the matching files to `files` (each once); true when any matched.
  bool findByFullnameName(const QString& name, QStringList& files);
  bool findByPSName(const QString& name, QStringList& files);
  // The first file of the program's InDesign fonts folder whose face has
  // this (normalized) PostScript name; empty when none has.
  QString scanFolderForFont(const QString& postScriptName);

  std::vector<fontEntry> entries() const;
  QString fontsFolder() const;

 private:
  void addEntry(const QString& psName, const QString& path, const QString& fullName, int type);
  void sortEntries();
  QString listPath() const { return dbFilesFolder_ + QStringLiteral("fontlist.dat"); }

  mutable std::recursive_mutex lock_;  // guards every member below
  std::vector<fontEntry> entries_;
  bool sorted_ = true;  // entries_ in psName order (entries added since are at the end)
  int processedCount_ = 0;
  const std::atomic<bool>* stop_ = nullptr;             // of the scan running
  std::function<void(const QString&)> progress_;        // of the scan running
  QString fontsFolder_;
  const QString dbFilesFolder_;
  const QString programFontsFolder_;
};
