// The InDesign worker's own settings, attributes of the root element of
// Vandrel.XML: the memory and idle limits of the documents it keeps open,
// the language ids that name language layers, and the Mac path mappings
// that relink links of documents made on a Mac.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

class XmlAttributes;

// One Mac path mapping: the start of a link path on a Mac volume
// ("/Volumes/<name>/") and the folder that takes its place.
struct textBufferStruct {
  // Longer texts are refused when read (the original's fields held 499 characters).
  static constexpr qsizetype maxLength = 499;
  QString macPath;
  QString windowsPath;
  void clear() {
    macPath.clear();
    windowsPath.clear();
  }
};

struct InDesignSettings {
  std::uint64_t maxMem = 2'000'000'000;    // indesignmaxmem: bytes of the application's working set
  std::uint64_t maxPage = 4'000'000'000;   // indesignmaxpage: bytes of its page-file use
  std::uint32_t idleLimit = 1'200'000;     // indesignidle: ms
  QString languageIds;                     // languageids: ";en;de;"
  std::vector<textBufferStruct> macPaths;  // macpaths: "mac1?win1|mac2?win2"

  // Reads the attributes present; an absent `macpaths` empties the mappings.
  void readSettings(const XmlAttributes& root);
  bool isLanguageId(const QString& text) const;
};

// The `macpaths` text as mappings; pieces longer than a field are dropped.
std::vector<textBufferStruct> parseMacPaths(const QString& text);
QString macPathsText(const std::vector<textBufferStruct>& mappings);
