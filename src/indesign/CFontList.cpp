/*
 * Keeps an index of font files, so that fonts a document lacks can be found by PostScript name or
 * full name. Entries come from the saved index, a scan of the fonts folder or a document's own
 * Fonts folder; the last two pass each file through processFile, which reads its names with
 * FreeType. Names are normalized on entry and again when asked for, so both sides compare equal.
 * saveList sorts, drops duplicates and writes the index. Public calls nest while holding lock_, so
 * it has to be a recursive mutex; sortEntries and addEntry rely on their caller holding it.
 */
#include "indesign/CFontList.h"

#include "app/CResourceFork.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "platform/AtomicFile.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TYPE1_TABLES_H

#include <algorithm>

namespace {

constexpr qint64 compareBlockBytes = 20'000;

// FreeType for one call: the library keeps no state between files.
class FreeType {
 public:
  FreeType() {
    const FT_Error error = FT_Init_FreeType(&library_);
    if (error) throwFail("Could not init FreeType library error %i", int(error));
  }
  ~FreeType() { FT_Done_FreeType(library_); }
  FreeType(const FreeType&) = delete;
  FreeType& operator=(const FreeType&) = delete;
  FT_Library get() const { return library_; }

 private:
  FT_Library library_ = nullptr;
};

// Closes the face on every way out, including a throw. It has to be declared after the FreeType
// object it came from: closing the library frees its faces too, and a later FT_Done_Face would
// touch freed memory.
struct Face {
  FT_Face face = nullptr;
  ~Face() {
    if (face) FT_Done_Face(face);
  }
};

// The SFNT full name (name id 4): the last English Microsoft Unicode entry,
// else the Macintosh Roman entry of language 0.
QString sfntFullName(FT_Face face) {
  QString microsoft;
  QString macintosh;
  bool haveMicrosoft = false;
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName name;
    if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != 4) continue;
    const QByteArrayView bytes(reinterpret_cast<const char*>(name.string), qsizetype(name.string_len));
    // Platform 3 with encoding 1 is Microsoft Unicode BMP. The low bits of the language id hold
    // the primary language, so US English (0x0409) and UK English (0x0809) both pass.
    if (name.platform_id == 3 && name.encoding_id == 1 && (name.language_id & 0xF) == 9) {
      // UTF-16 as stored (big-endian); read in machine order a first unit
      // above 8192 shows that every unit needs its bytes swapped.
      QByteArray units(bytes.data(), bytes.size() & ~qsizetype(1));
      // A name starting with "A" is stored as 00 41, which reads here as 0x4100 = 16640, above
      // 8192, so all pairs are swapped before the little-endian conversion.
      const bool swap = units.size() >= 2 &&
                        (std::uint8_t(units[0]) | std::uint8_t(units[1]) << 8) > 8192;
      if (swap) {
        for (qsizetype j = 0; j + 1 < units.size(); j += 2) std::swap(units[j], units[j + 1]);
      }
      microsoft = platform::fromUtf16LE(units);
      haveMicrosoft = true;
    } else if (name.platform_id == 1 && name.language_id == 0) {
      macintosh = platform::fromAnsi(bytes);
    }
  }
  // The flag decides, not the text: a Microsoft entry that is present but empty still wins over
  // the Macintosh one.
  return haveMicrosoft ? microsoft : macintosh;
}

bool containsPath(const QStringList& files, const QString& path) {
  return files.contains(path, Qt::CaseInsensitive);
}

}  // namespace

QString normalizeFontName(const QString& name) {
  QString normalized;
  normalized.reserve(name.size());
  for (const QChar c : name) {
    // Drops blanks, control characters, hyphens and dots, so spellings of one name meet:
    // "Arial-Bold MT" and "ArialBoldMT" both become "arialboldmt". A change here makes names in an
    // already saved index unfindable until the fonts are scanned again.
    if (c.unicode() < u'!' || c == u'-' || c == u'.') continue;
    normalized.append(c);
  }
  return normalized.toLower();
}

CFontList::CFontList(QString fontsFolder, QString dbFilesFolder, QString programFontsFolder)
    : fontsFolder_(std::move(fontsFolder)),
      dbFilesFolder_(std::move(dbFilesFolder)),
      programFontsFolder_(std::move(programFontsFolder)) {}

CFontList::~CFontList() = default;

std::vector<fontEntry> CFontList::entries() const {
  // The caller gets a copy it can walk without the lock. During scanFontFolder this call waits, as
  // the scan holds the lock to its end.
  std::lock_guard guard(lock_);
  return entries_;
}

QString CFontList::fontsFolder() const {
  std::lock_guard guard(lock_);
  return fontsFolder_;
}

// Reads the count line, then one line per font: PostScript name, path, full name and type,
// separated by tabs. Entries are added to those already held. The result is the count the file
// states, not the number of entries accepted, and 0 when the file is absent, unreadable or has no
// count.
int CFontList::load() {
  std::lock_guard guard(lock_);
  QFile file(listPath());
  // No index yet: no font folder was scanned and no font imported.
  if (!file.exists()) {
    debugLog("CFontlist::load %s does not exist yet", listPath());
    return 0;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    writelog("Could not open %s", listPath());
    return 0;
  }
  const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
  bool numbered = false;
  const int count = lines.isEmpty() ? 0 : lines.first().trimmed().toInt(&numbered);
  debugLog("CFontlist::load list contains %i entries", numbered ? count : 0);
  // The count only sizes the reservation, never beyond the lines there are.
  entries_.reserve(std::size_t(std::clamp<qsizetype>(numbered ? count : 0, 0, lines.size())));
  // Without a valid count the first line is treated as an entry itself, so a list lacking its
  // header still loads.
  for (qsizetype i = numbered ? 1 : 0; i < lines.size(); ++i) {
    QString line = lines[i];
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    const QStringList fields = line.split(QLatin1Char('\t'));
    // Also passes over the empty piece after the last line break.
    if (fields.size() != 4) continue;
    entries_.push_back({fields[0], fields[1], fields[2], fields[3].toInt()});
  }
  sorted_ = false;
  sortEntries();
  return numbered ? count : 0;
}

// Orders by name, then type, and does nothing while the order still holds. The sort has to be
// stable: of entries equal in both, the one added first stays in front, and saveList keeps that
// one.
void CFontList::sortEntries() {
  if (sorted_) return;
  std::stable_sort(entries_.begin(), entries_.end(), [](const fontEntry& a, const fontEntry& b) {
    const int byName = a.psName.compare(b.psName, Qt::CaseInsensitive);
    return byName != 0 ? byName < 0 : a.type < b.type;
  });
  sorted_ = true;
}

void CFontList::saveList() {
  std::lock_guard guard(lock_);
  debugLog("CFontList::saveList() %lu", static_cast<unsigned long>(entries_.size()));
  // An empty list removes the file, so the next load does not bring back old entries.
  if (entries_.empty()) {
    QFile::remove(listPath());
    return;
  }
  sortEntries();
  // Walks backwards so that an erase moves only entries already checked. Paths are not compared:
  // the same name and type in two files keeps just the path added first.
  for (std::size_t i = entries_.size() - 1; i >= 1; --i) {
    if (entries_[i].type == entries_[i - 1].type &&
        entries_[i].psName.compare(entries_[i - 1].psName, Qt::CaseInsensitive) == 0) {
      entries_.erase(entries_.begin() + std::ptrdiff_t(i));
    }
  }
  QString text;
  text.reserve(qsizetype(entries_.size()) * 200);
  // Written after the duplicates are gone, so the count matches the lines that follow.
  text += platform::formatText("%06i\n", int(entries_.size()));
  for (const fontEntry& entry : entries_) {
    text += platform::formatText("%s\t%s\t%s\t%i\n", entry.psName, entry.path, entry.fullName, entry.type);
  }
  if (!platform::writeFileAtomically(listPath(), text.toUtf8())) writelog("Could not save %s", listPath());
}

// Replaces the whole list by what the folder holds. A stopped scan puts back the folder, entries
// and sort state from before, leaves the saved index untouched and returns false. The lock is held
// throughout, so searches from other threads wait, and `progress` is called with it held.
bool CFontList::scanFontFolder(const QString& fontsFolder, const std::atomic<bool>* stop,
                               std::function<void(const QString&)> progress) {
  std::lock_guard guard(lock_);
  const QString folderBefore = fontsFolder_;
  std::vector<fontEntry> before = std::move(entries_);
  const bool sortedBefore = sorted_;
  fontsFolder_ = fontsFolder;
  entries_.clear();
  sorted_ = true;
  processedCount_ = 0;
  stop_ = stop;
  progress_ = std::move(progress);
  // Only this copy loses its slash. fontsFolder_ itself must end in one, because file names are
  // appended to it directly.
  QString folder = fontsFolder_;
  if (folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  processFolder(folder);
  const bool stopped = stop_ && stop_->load();
  // The flag and the callback belong to the caller and are used for this scan alone; processFile
  // also runs outside a scan and must not find them set.
  stop_ = nullptr;
  progress_ = {};
  if (stopped) {
    fontsFolder_ = folderBefore;
    entries_ = std::move(before);
    sorted_ = sortedBefore;
    return false;
  }
  saveList();
  return true;
}

// Handles the files of a folder before its sub folders, both by name. This order decides which of
// two duplicate fonts survives saveList: the one nearer the top.
void CFontList::processFolder(const QString& folder) {
  std::lock_guard guard(lock_);
  const QDir dir(folder);
  for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
    if (stop_ && stop_->load()) return;
    try {
      processFile(file.filePath(), fromFolderScan);
    } catch (const CWException& e) {
      debugLog("CFontList::processFolder file %s error %s", file.filePath(), e.message());
    }
  }
  // Symbolic links to folders are not followed: a link to a parent would never end.
  for (const QFileInfo& sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)) {
    if (stop_ && stop_->load()) return;
    processFolder(sub.filePath());
  }
}

// Indexes the fonts delivered with a document. `documentFolder` must end in a slash. Ordinary
// fonts are indexed where they lie, while fonts converted from a resource fork are first copied
// into the fonts folder.
void CFontList::processLocalFolder(const QString& documentFolder) {
  std::lock_guard guard(lock_);
  debugLog("CFontList::processLocalFolder %s", documentFolder);
  // The "__MACOSX" twin of the document's Fonts folder: the folder itself
  // first, then each ancestor walking up.
  QString twin;
  QString remaining = documentFolder;
  if (remaining.endsWith(QLatin1Char('/'))) remaining.chop(1);
  QString candidate = documentFolder + QStringLiteral("__MACOSX/Fonts");
  for (;;) {
    if (QFileInfo(candidate).isDir()) {
      twin = candidate;
      break;
    }
    const qsizetype slash = remaining.lastIndexOf(QLatin1Char('/'));
    if (slash < 1) break;
    remaining.truncate(slash);
    // For "/a/b/c/" the folders tried are "/a/b/c/__MACOSX/Fonts", "/a/b/__MACOSX/c/Fonts" and
    // "/a/__MACOSX/b/c/Fonts". The walk ends before the root.
    candidate = remaining + QStringLiteral("/__MACOSX") + documentFolder.mid(slash) + QStringLiteral("Fonts");
  }
  bool added = false;
  const QDir fonts(documentFolder + QStringLiteral("Fonts"));
  for (const QFileInfo& file : fonts.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
    try {
      // An empty file stands for a Mac font whose data lies in its resource fork, kept under the
      // same name in the twin folder. Without a twin it is skipped.
      if (file.size() > 0) {
        added |= processFile(file.filePath(), singleFile).has_value();
      } else if (!twin.isEmpty()) {
        added |= processFile(twin + QLatin1Char('/') + file.fileName(), resourceForkFont, file.fileName()).has_value();
      }
    } catch (const CWException& e) {
      debugLog("CFontList::processLocalFolder file %s error %s", file.filePath(), e.message());
    }
  }
  if (added) saveList();
}

// Adds an entry for each named face of one file and returns the last one added, its names
// normalized. Nothing is returned when no face has a name, or when a resource fork gives no new
// file; a file FreeType cannot open at all throws.
std::optional<fontEntry> CFontList::processFile(const QString& path, Kind kind, const QString& targetName) {
  std::lock_guard guard(lock_);
  FreeType freeType;
  QString fileToRead = path;
  if (kind == resourceForkFont) {
    // The temporary name is fixed, so the lock is what keeps two conversions from overwriting each
    // other.
    const QString pfb = fontsFolder_ + QStringLiteral("pfbTemp.pfb");
    CResourceFork fork;
    // An empty name means there is nothing to index: either the conversion failed or
    // findFontfolderName saw that an identical font is already in the folder.
    fileToRead.clear();
    if (fork.readFork(path) && fork.extractPostScriptFont(pfb)) {
      // The converted font is stored under the document's name for it (the
      // empty placeholder's name), never as the temporary file itself.
      fileToRead = findFontfolderName(pfb, targetName.isEmpty() ? QFileInfo(path).fileName() : targetName);
    }
    QFile::remove(pfb);
    if (fileToRead.isEmpty()) {
      debugLog("CFontList::processFile failed to save pfb font for %s", path);
      return std::nullopt;
    }
  }
  // Reports at the first file and then at every hundredth (counts 0, 100, 200).
  if (processedCount_ % 100 == 0) {
    debugLog("Processing fonts\nlast file : %s (%i files processed) %lu fonts found sofar", path, processedCount_,
             static_cast<unsigned long>(entries_.size()));
    if (progress_) {
      progress_(QStringLiteral("Processing fonts\nlast file : %1 (%2 files processed) %3 fonts found sofar")
                    .arg(path)
                    .arg(processedCount_)
                    .arg(entries_.size()));
    }
  }
  ++processedCount_;
  const QByteArray encoded = QFile::encodeName(fileToRead);
  std::optional<fontEntry> last;
  // One until the first face is open and tells the true number: a collection of four fonts runs
  // through indexes 0 to 3. An error after the first face ends the loop but keeps the entries
  // already made.
  long faces = 1;
  for (long index = 0; index < faces; ++index) {
    Face face;
    const FT_Error error = FT_New_Face(freeType.get(), encoded.constData(), index, &face.face);
    if (error) {
      if (index == 0) throwFail("%s is not a font (error %i)", fileToRead, int(error));
      break;
    }
    faces = face.face->num_faces;
    const char* postScript = FT_Get_Postscript_Name(face.face);
    const QString psName = postScript ? QString::fromLatin1(postScript) : QString();
    QString fullName;
    // Type 1 is an SFNT font (TrueType or OpenType), 0 one with PostScript font info, 3 anything
    // else FreeType opens.
    int type = 1;
    if (FT_IS_SFNT(face.face)) {
      fullName = sfntFullName(face.face);
    } else {
      PS_FontInfoRec info;
      if (FT_Get_PS_Font_Info(face.face, &info) == 0) {
        type = 0;
        fullName = info.full_name ? QString::fromLatin1(info.full_name) : QString();
      } else {
        type = 3;
      }
    }
    debugLog("CFontList::processFile file : %s fullname %s psname %hs type %i", fileToRead, fullName, psName, type);
    // A face with neither name could not be found by any search, so it gets no entry.
    if (!psName.isEmpty() || !fullName.isEmpty()) {
      addEntry(psName, fileToRead, fullName, type);
      last = entries_.back();
    }
  }
  // Removes the converted copy when no entry points to it. Files that were indexed in place are
  // never deleted here.
  if (kind == resourceForkFont && !last) {
    QFile::remove(fileToRead);
    debugLog("CFontList::processFile failed to get postscript from converted pfb file %s", path);
  }
  return last;
}

void CFontList::addEntry(const QString& psName, const QString& path, const QString& fullName, int type) {
  entries_.push_back({normalizeFontName(psName), path, normalizeFontName(fullName), type});
  // Sorting waits until a search or a save needs it, so a long scan sorts once rather than after
  // each font.
  sorted_ = false;
}

// Copies `file` into the fonts folder under a free name and returns the new path. An empty result
// means that an identical file is already there; a failed copy throws.
QString CFontList::findFontfolderName(const QString& file, const QString& targetName) {
  std::lock_guard guard(lock_);
  QString candidate = fontsFolder_ + (targetName.isEmpty() ? QFileInfo(file).fileName() : targetName);
  for (;;) {
    if (!QFileInfo::exists(candidate)) {
      if (!QFile::copy(file, candidate)) {
        throwW("Error copying %s to %s (%lu)", file, candidate, static_cast<unsigned long>(errno));
      }
      debugLog("CFontList::findFontfolderName copied %s to %s", file, candidate);
      return candidate;
    }
    if (compareFiles(candidate, file)) return {};
    const qsizetype dot = candidate.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = candidate.lastIndexOf(QLatin1Char('/'));
    // A different font under the same name gets an underscore before its extension: "Arial.ttf",
    // "Arial_.ttf", "Arial__.ttf". Each name is compared in turn, so a copy renamed earlier is
    // recognized too. A dot left of the last slash belongs to a folder, and the underscore then
    // goes at the end.
    candidate.insert(dot > slash ? dot : candidate.size(), QLatin1Char('_'));
  }
}

// Compares sizes first, then contents block by block. A file that cannot be opened counts as
// different, which makes findFontfolderName go on to another name.
bool CFontList::compareFiles(const QString& a, const QString& b) {
  QFile first(a);
  QFile second(b);
  if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly)) {
    debugLog("CFontList::compareFiles err %s", first.isOpen() ? second.errorString() : first.errorString());
    return false;
  }
  if (first.size() != second.size()) return false;
  while (!first.atEnd()) {
    if (first.read(compareBlockBytes) != second.read(compareBlockBytes)) return false;
  }
  debugLog("CFontList::compareFiles  %s %s are identical", a, b);
  return true;
}

bool CFontList::findByFullnameName(const QString& name, QStringList& files) {
  std::lock_guard guard(lock_);
  const QString asked = normalizeFontName(name);
  // Entries without a full name hold an empty one, and an empty question would match all of them.
  if (asked.isEmpty()) return false;
  bool found = false;
  // The list is ordered by PostScript name, so a full name needs a walk through all entries.
  // Matches are appended to `files`, which is not cleared; the result is true even when the path
  // was already in it.
  for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
    if (entry->fullName != asked) continue;
    debugLog("CInDesignDoc::findByFullnameName fontfile %s matches missing indesign font %s (full : %s)", entry->path,
             entry->psName, entry->fullName);
    if (!containsPath(files, entry->path)) files.append(entry->path);
    found = true;
  }
  return found;
}

bool CFontList::findByPSName(const QString& name, QStringList& files) {
  std::lock_guard guard(lock_);
  const QString asked = normalizeFontName(name);
  if (asked.isEmpty()) return false;
  // The binary search below is valid only on a sorted list, and addEntry may have left it
  // unsorted.
  sortEntries();
  // Names are normalized to lower case, so the case-blind order is the exact one.
  auto first = std::lower_bound(entries_.begin(), entries_.end(), asked,
                                [](const fontEntry& entry, const QString& key) { return entry.psName < key; });
  bool found = false;
  // Equal names lie next to each other, lower types first, so the loop collects all of them and
  // stops at the first other name.
  for (; first != entries_.end() && first->psName == asked; ++first) {
    debugLog("CInDesignDoc::findByPSName fontfile %s matches missing indesign font %s", first->path, name);
    if (!containsPath(files, first->path)) files.append(first->path);
    found = true;
  }
  return found;
}

// Looks past the index and opens the files of the program's own font folder on each call, first
// face only. `postScriptName` is compared as given, so it must already be in lower case without
// blanks or hyphens. Returns the first match by file name, or an empty string.
QString CFontList::scanFolderForFont(const QString& postScriptName) {
  std::lock_guard guard(lock_);
  FreeType freeType;
  for (const QFileInfo& file : QDir(programFontsFolder_).entryInfoList(QDir::Files, QDir::Name)) {
    Face face;
    const FT_Error error = FT_New_Face(freeType.get(), QFile::encodeName(file.filePath()).constData(), 0, &face.face);
    if (error) {
      debugLog("CFontList::scanFolderForFont font error %hs err %i", file.filePath(), int(error));
      continue;
    }
    const char* postScript = FT_Get_Postscript_Name(face.face);
    if (!postScript) {
      debugLog("CFontList::scanFolderForFont no ps name %hs err %i", file.filePath(), 0);
      continue;
    }
    QByteArray normalized;
    for (const char* c = postScript; *c; ++c) {
      const auto byte = std::uint8_t(*c);
      // Unlike normalizeFontName this keeps dots and drops bytes above 127: "Gill.Sans-Bold"
      // becomes "gill.sansbold" here but "gillsansbold" in the index. The unsigned byte also keeps
      // std::tolower within its defined range.
      if (byte <= ' ' || byte > 127 || byte == '-') continue;
      normalized.append(char(std::tolower(byte)));
    }
    if (QString::fromLatin1(normalized) == postScriptName) {
      debugLog("CFontList::scanFolderForFont found matching font %s psname %hs", file.filePath(), postScriptName);
      return file.filePath();
    }
  }
  return {};
}
