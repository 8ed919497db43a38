#include "model/scan/FolderDatabase.h"

#include "app/Logs.h"
#include "app/cipher/Md5Crc.h"
#include "app/ProgramPaths.h"
#include "model/xml/CSave.h"
#include "model/scan/SubFolder.h"
#include "model/scan/SubFolderOwner.h"
#include "platform/Clock.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace {

constexpr qsizetype maxArchiveKey = 120;
// Room made ahead for the entries a file announces; more grow as they are
// read (the count is outside input and may say anything).
constexpr quint64 maxReservedEntries = 1'000'000;


QString backupMirrorFolder(const QString& backupFolder) {
  return platform::withTrailingSeparator(platform::joinPath(
      backupFolder, QString::fromUtf8(dbFilesFolderName) + QLatin1Char('/') + QString::fromUtf8(mirrorFilesFolderName)));
}

// The key of an archive name: where the sub folder lies, as a file name.
QString archiveKey(const subFolderType& sub) {
  const SubFolderOwner* owner = sub.owner;
  QString key;
  if (owner && owner->isFtp()) {
    key = owner->folderSettings().ftphostname + QLatin1Char('_') + owner->treeRoot().pathText() +
          sub.namesFromRoot().join(QLatin1Char('_'));
  } else {
    const QString root = platform::withoutTrailingSeparator(owner ? owner->path() : QString());
    const QString last = root.mid(root.lastIndexOf(QLatin1Char('/')) + 1);
    QStringList parts{last};
    parts += sub.namesFromRoot();
    key = QStringLiteral("local_") + parts.join(QLatin1Char('_')) + QLatin1Char('_');
  }
  for (QChar& c : key) {
    if (!c.isLetterOrNumber() && c != QLatin1Char('.') && c != QLatin1Char('-')) c = QLatin1Char('_');
  }
  return key.left(maxArchiveKey);
}

QString md5Text(const std::array<std::uint8_t, 16>& digest) { return md5ToHex(digest).toUpper(); }

// A found-file line: time, name, CRC-32, size, state, md5, then the sub folder
// number (numbered files only) and a pending new name.
void formatRecord(const FoundFile& entry, CSave& out, int subFolderNumber) {
  const int state = entry.scanState == scanDownloading ? scanReady : entry.scanState;
  out.add("%lli\t%s\t%lu\t%llu\t%i\t%s", static_cast<long long>(entry.time), entry.name,
          static_cast<unsigned long>(entry.crc32), static_cast<unsigned long long>(entry.size), state,
          md5Text(entry.md5));
  if (subFolderNumber >= 0) out.add("\t%i", subFolderNumber);
  if (!entry.renameTo.isEmpty()) out.add("\t%s", entry.renameTo);
  out.addLine();
}

// Reads the current line; null for a line that cannot be an entry.
std::unique_ptr<FoundFile> readRecord(const CSave& in, bool numbered, int* subFolderNumber) {
  if (in.fieldCount() < 2) return nullptr;
  const QString name = in.field(1).toString();
  if (!isStorableName(name)) return nullptr;
  auto entry = std::make_unique<FoundFile>();
  entry->name = name;
  entry->time = in.fieldInt(0);
  entry->crc32 = static_cast<std::uint32_t>(in.fieldUInt64(2));
  entry->size = in.fieldUInt64(3);
  const qint64 state = in.fieldInt(4);
  entry->scanState = state >= scanReady && state < scanDownloading ? int(state) : scanReady;
  if (const auto digest = hexToMd5(in.field(5))) entry->md5 = *digest;
  entry->seen = 0;
  entry->firstSeenTick = platform::tickCount();
  int next = 6;
  if (numbered) {
    if (in.fieldCount() < 7) return nullptr;
    *subFolderNumber = int(in.fieldInt(6));
    next = 7;
  }
  const QString renameTo = in.field(next).toString();
  if (isStorableName(renameTo)) entry->renameTo = renameTo;
  return entry;
}

void sortEntries(subFolderType& sub) {
  std::stable_sort(sub.scan.files.begin(), sub.scan.files.end(), [](const auto& a, const auto& b) {
    if (a->time != b->time) return a->time < b->time;
    return a->name.compare(b->name, Qt::CaseInsensitive) < 0;
  });
}

void status(const std::function<void(const QString&)>& show, const QString& text) {
  if (show) show(text);
}

// Calls `visit` for `top` and every sub folder below it, parents before their
// children in list order (the order findByNumber searches in), without
// recursion: a tree from a broken file may be thousands of levels deep.
template <class Visit>
void forEachInTree(subFolderType& top, Visit visit) {
  std::vector<subFolderType*> pending{&top};
  while (!pending.empty()) {
    subFolderType* sub = pending.back();
    pending.pop_back();
    visit(*sub);
    for (auto child = sub->children.rbegin(); child != sub->children.rend(); ++child) pending.push_back(child->get());
  }
}

// The sub folders of the folders by number while subfolders.dat is read, so
// that each line finds its parent at once instead of searching the tree
// (quadratic in a deep tree). Sub folder numbers are unique within a folder;
// the root's number changes with each root line and is looked at apart, as
// findByNumber finds the root first.
class SubFolderNumbers {
 public:
  explicit SubFolderNumbers(const std::vector<SubFolderOwner*>& folders) {
    for (SubFolderOwner* folder : folders) {
      forEachInTree(folder->treeRoot(), [&](subFolderType& sub) {
        if (sub.parent) byNumber_.emplace(std::pair{folder, sub.record.number}, &sub);
      });
    }
  }
  subFolderType* find(SubFolderOwner& folder, int number) const {
    if (folder.treeRoot().record.number == number) return &folder.treeRoot();
    const auto it = byNumber_.find({&folder, number});
    return it == byNumber_.end() ? nullptr : it->second;
  }
  void add(SubFolderOwner& folder, int number, subFolderType& sub) {
    byNumber_.emplace(std::pair{&folder, number}, &sub);
  }

 private:
  std::map<std::pair<const SubFolderOwner*, int>, subFolderType*> byNumber_;
};

// The sub folder a subfolders.dat line stands for (the root, or a new child
// of a sub folder read before); null for a line that cannot come from the writer.
subFolderType* subFolderOfLine(const CSave& in, SubFolderOwner& folder, SubFolderNumbers& numbers) {
  const qint64 parentNumber = in.fieldInt(9);
  const int number = int(in.fieldInt(1));
  if (parentNumber == -1) return &folder.treeRoot();
  subFolderType* parent = numbers.find(folder, int(parentNumber));
  if (!parent || parentNumber <= 0 || number <= 0 || numbers.find(folder, number)) return nullptr;
  QString name = in.field(0).toString();
  if (!folder.isFtp()) {
    name = platform::withoutTrailingSeparator(platform::fromWindowsPath(name));
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
  }
  if (!isStorableName(name) || parent->findChild(name)) return nullptr;
  std::lock_guard guard(parent->lock());
  parent->children.push_back(std::make_unique<subFolderType>(&folder, parent, name, false));
  numbers.add(folder, number, *parent->children.back());
  return parent->children.back().get();
}

void readSubFolderLine(const CSave& in, subFolderType& sub, int& archives) {
  sub.record.number = int(in.fieldInt(1));
  sub.scan.time = in.fieldInt(2);
  const QString archive = in.field(3).toString();
  sub.record.archiveName = isStorableName(archive) ? archive : QString();
  sub.scan.changed = sub.record.archiveName.isEmpty();
  if (!sub.record.archiveName.isEmpty()) ++archives;
  sub.scan.firstScan = !in.field(4).startsWith(QLatin1Char('0'));
  sub.mirror.create = !in.field(5).startsWith(QLatin1Char('0'));
  sub.record.renameFromNumber = int(in.fieldInt(6));
  sub.record.renameToNumber = int(in.fieldInt(7));
  sub.mirror.guid.parse(in.field(10));
  if (in.fieldCount() > 11) {
    const quint64 count = std::min(in.fieldUInt64(11), maxReservedEntries);
    sub.scan.files.reserve(count < 10 ? count : count < 100 ? count + 50 : count + 300);
  }
}

// Reads "<number>.files.dat" (written at the last clean close) into the
// folder's tree; false when the archive files must be read instead.
bool loadFolderFiles(SubFolderOwner& folder, CSave& in, const QString& dbFolder, int folderNumber) {
  if (folder.folderSettings().mirror == mirrorOff) return true;
  const QString path = platform::formatText("%s%i.files.dat", dbFolder, folderNumber);
  if (!QFileInfo::exists(path)) return false;
  std::lock_guard reader(in.mutex());
  if (!in.loadFile(path)) return false;
  // Once read the file is kept aside, so that a later start after a crash
  // reads the newer archive files instead of this older picture.
  const QString old = path + QStringLiteral(".OLD");
  struct KeepAside {
    QString path, old;
    ~KeepAside() {
      QFile::remove(old);
      QFile::rename(path, old);
    }
  } keepAside{path, old};
  subFolderType& rootSubFolder = folder.treeRoot();
  if (rootSubFolder.children.empty()) return false;

  std::map<int, subFolderType*> byNumber;
  std::function<void(subFolderType&)> collect = [&](subFolderType& sub) {
    byNumber[sub.record.number] = &sub;
    for (auto& child : sub.children) collect(*child);
  };
  collect(rootSubFolder);
  const int count = in.entryCount();
  int line = 0;
  while (in.readLine()) {
    if (line++ % 1000 == 0) debugLog("Loading files for %s %i/%i", folder.path(), line, count);
    int number = 0;
    std::unique_ptr<FoundFile> entry = readRecord(in, true, &number);
    const auto it = entry ? byNumber.find(number) : byNumber.end();
    if (it == byNumber.end()) continue;
    it->second->scan.files.push_back(std::move(entry));
  }
  for (auto& [number, sub] : byNumber) sortEntries(*sub);
  return true;
}

}  // namespace

QString mirrorFilesFolder(const QString& dbFolder) {
  return platform::withTrailingSeparator(platform::joinPath(dbFolder, QString::fromUtf8(mirrorFilesFolderName)));
}

void FolderDatabaseState::setPaths(const FolderDatabasePaths& paths) {
  std::lock_guard guard(mutex_);
  paths_ = paths;
}

FolderDatabasePaths FolderDatabaseState::paths() const {
  std::lock_guard guard(mutex_);
  return paths_;
}

QString FolderDatabaseState::makeArchiveName(const QString& key, const QString& folder) {
  std::lock_guard guard(mutex_);
  for (;;) {
    const QString name = QStringLiteral("%1.files.%2.dat").arg(key).arg(nextArchive_++);
    if (archivesGiven_.contains(name) || QFileInfo::exists(folder + name)) continue;
    archivesGiven_.insert(name);
    return name;
  }
}

void resetMirrorDatabase(subFolderType& sub) {
  {
    std::lock_guard guard(sub.lock());
    QString& archiveName = sub.record.archiveName;
    if (!archiveName.isEmpty()) {
      const FolderDatabaseState* state = sub.owner ? sub.owner->folderDatabases() : nullptr;
      const FolderDatabasePaths paths = state ? state->paths() : FolderDatabasePaths();
      if (!paths.dbFolder.isEmpty()) QFile::remove(mirrorFilesFolder(paths.dbFolder) + archiveName);
      if (!paths.backupFolder.isEmpty()) QFile::remove(backupMirrorFolder(paths.backupFolder) + archiveName);
      archiveName.clear();
    }
    // Written anew at the next save.
    sub.scan.changed = true;
  }
  for (auto& child : sub.children) resetMirrorDatabase(*child);
}

namespace {

// Numbers `sub` and its descendants depth first (children from the last).
void numberSubFolders(subFolderType& sub, int& counter) {
  std::lock_guard guard(sub.lock());
  sub.record.number = counter++;
  for (std::size_t i = sub.children.size(); i-- > 0;) numberSubFolders(*sub.children[i], counter);
}

// Turns the rename numbers read for `top` and its descendants into links.
void resolveRenameNumbers(subFolderType& top) {
  // One index of the tree (the first sub folder of each number, as
  // findByNumber finds it), then one walk: linear also in a deep tree.
  subFolderType& root = top.owner ? top.owner->treeRoot() : top;
  std::map<int, subFolderType*> byNumber;
  forEachInTree(root, [&](subFolderType& sub) { byNumber.emplace(sub.record.number, &sub); });
  const auto find = [&](int wanted) -> subFolderType* {
    const auto it = byNumber.find(wanted);
    return it == byNumber.end() ? nullptr : it->second;
  };
  forEachInTree(top, [&](subFolderType& sub) {
    if (sub.record.renameFromNumber > 0) sub.mirror.renameFrom = find(sub.record.renameFromNumber);
    if (sub.record.renameToNumber > 0) sub.mirror.renameTo = find(sub.record.renameToNumber);
    if (sub.mirror.renameFrom == &sub) sub.mirror.renameFrom = nullptr;
    if (sub.mirror.renameTo == &sub) sub.mirror.renameTo = nullptr;
  });
}

// Appends the sub folder line of `sub` and of its descendants.
void formatDBLine(const subFolderType& sub, CSave& out, int folderNumber) {
  std::lock_guard guard(sub.lock());
  const SubFolderRecord& record = sub.record;
  // A sub folder made after the numbering of this save is written next time.
  if (record.number <= 0) return;
  const bool ftp = sub.owner && sub.owner->isFtp();
  out.addLine("%s\t%i\t%lli\t%s\t%i\t%i\t%i\t%i\t%i\t%i\t%s\t%u", sub.isRoot() || !ftp ? sub.pathText() : sub.name,
              record.number, static_cast<long long>(sub.scan.time), record.archiveName, sub.scan.firstScan ? 1 : 0,
              sub.mirror.create ? 1 : 0, sub.mirror.renameFrom ? sub.mirror.renameFrom->record.number : -1,
              sub.mirror.renameTo ? sub.mirror.renameTo->record.number : -1, folderNumber,
              sub.parent ? sub.parent->record.number : -1, sub.mirror.guid.toString(),
              static_cast<unsigned>(sub.scan.files.size()));
  for (const auto& child : sub.children) formatDBLine(*child, out, folderNumber);
}

// Appends the found-file lines, with sub folder numbers, of `sub` and of its descendants.
void formatFileLines(const subFolderType& sub, CSave& out) {
  std::lock_guard guard(sub.lock());
  if (sub.record.number <= 0) return;
  for (const auto& entry : sub.scan.files) formatRecord(*entry, out, sub.record.number);
  for (const auto& child : sub.children) formatFileLines(*child, out);
}

// Writes the archive file of every changed sub folder of the tree below
// `sub` through the model's data-file writer, under the model's paths.
void saveArchives(subFolderType& sub, CSave& out, FolderDatabaseState& state) {
  const FolderDatabasePaths paths = state.paths();
  if (sub.scan.changed) {
    std::lock_guard guard(sub.lock());
    QString& archiveName = sub.record.archiveName;
    const QString folder = mirrorFilesFolder(paths.dbFolder);
    const QString backup = paths.backupFolder.isEmpty() ? QString() : backupMirrorFolder(paths.backupFolder);
    bool ok = true;
    if (sub.scan.files.empty()) {
      if (!archiveName.isEmpty()) {
        QFile::remove(folder + archiveName);
        if (!backup.isEmpty()) QFile::remove(backup + archiveName);
        debugLog("subFolderType::save() deletting archivefile  %s because there are no files", archiveName);
        archiveName.clear();
      }
    } else {
      if (archiveName.isEmpty()) archiveName = state.makeArchiveName(archiveKey(sub), folder);
      std::lock_guard writer(out.mutex());
      out.reset(qsizetype(200 * sub.scan.files.size()));
      for (const auto& entry : sub.scan.files) formatRecord(*entry, out, -1);
      if (out.saveFile(CSave::noBackup, folder + archiveName)) {
        debugLog("subFolderType::save() %u files written to %s enterW %lu", static_cast<unsigned>(sub.scan.files.size()),
                 archiveName, 0ul);
      } else {
        ok = false;
        debugLog("subFolderType::save() could not open file to write files for copy/mirror function %s", archiveName);
      }
      if (!backup.isEmpty() && !out.saveFile(CSave::alwaysBackup, backup + archiveName)) {
        ok = false;
        debugLog("subFolderType::save() could not open file to write backup for files for copy/mirror function %s",
                 archiveName);
      }
    }
    sub.scan.changed = !ok;
  }
  std::vector<subFolderType*> walk;
  {
    std::lock_guard guard(sub.lock());
    for (auto& child : sub.children) walk.push_back(child.get());
  }
  for (subFolderType* child : walk) saveArchives(*child, out, state);
}

// Reads the archive files (in `dbFolder`) of `sub` and of its descendants.
void loadArchives(subFolderType& sub, CSave& in, const QString& dbFolder, int& counter, int total) {
  const QString& archiveName = sub.record.archiveName;
  if (!archiveName.isEmpty()) {
    ++counter;
    const QString path = mirrorFilesFolder(dbFolder) + archiveName;
    std::lock_guard reader(in.mutex());
    if (QFileInfo::exists(path) && in.loadFile(path)) {
      const quint64 announced = quint64(std::max(in.entryCount(), 0));
      sub.scan.files.reserve(sub.scan.files.size() + std::size_t(std::min(announced, maxReservedEntries)) + 50);
      if (counter == 1 || counter % 25 == 0) {
        debugLog("Loading subfolder db %i/%i %s (%i files)", counter, total, sub.pathText(), in.entryCount());
      }
      std::size_t read = 0;
      while (in.readLine()) {
        if (auto entry = readRecord(in, false, nullptr)) {
          sub.scan.files.push_back(std::move(entry));
          ++read;
        }
      }
      sortEntries(sub);
      debugLog("read %u files from %s", static_cast<unsigned>(read), archiveName);
    } else {
      debugLog("Could not find db file %s", archiveName);
    }
  }
  for (std::size_t i = sub.children.size(); i-- > 0;) loadArchives(*sub.children[i], in, dbFolder, counter, total);
}

}  // namespace

bool saveFolderTrees(FolderDatabaseState& state, const std::vector<NumberedFolder>& folders, CSave& out,
                     const FolderDatabasePaths& paths, bool closing) {
  state.setPaths(paths);
  // The builder's lock first, as the settings save takes it: then the trees.
  std::lock_guard writer(out.mutex());
  QDir().mkpath(mirrorFilesFolder(paths.dbFolder));
  if (!paths.backupFolder.isEmpty()) QDir().mkpath(backupMirrorFolder(paths.backupFolder));
  debugLog("saving subfolders.db");
  debugLog("saving subfolders inddividual files");
  CSave lines;
  lines.reset(qsizetype(200 * (folders.size() + 1)));
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    SubFolderOwner& folder = *it->folder;
    std::lock_guard tree(folder.treeLock());
    subFolderType& root = folder.treeRoot();
    // Writes the program finished since the last listing are part of what is stored.
    root.insertWriteFiles(true);
    int counter = 1;
    numberSubFolders(root, counter);
    saveArchives(root, out, state);
    formatDBLine(root, lines, it->number);
  }
  debugLog("saving subfolders individual finish");
  bool ok = lines.saveFile(CSave::backupUnlessSameSize, paths.dbFolder + QStringLiteral("subfolders.dat"));
  debugLog("saving subfolders.db finish");
  if (!closing) return ok;

  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    SubFolderOwner& folder = *it->folder;
    std::lock_guard tree(folder.treeLock());
    std::uint64_t bytes = 0, count = 0, waitingBytes = 0, waitingCount = 0;
    folder.treeRoot().countFiles(bytes, count, waitingBytes, waitingCount);
    out.reset(qsizetype(200 * count));
    debugLog("saving subfiles for %s id %i %i files", folder.path(), it->number, static_cast<int>(count));
    formatFileLines(folder.treeRoot(), out);
    ok = out.save(CSave::noBackup, "%s%i.files.dat", paths.dbFolder, it->number) && ok;
    debugLog("saving subfiles finished for %s id %i", folder.path(), it->number);
  }
  debugLog("saving subfiles finished");
  return ok;
}

void loadFolderTrees(FolderDatabaseState& state, const std::vector<SubFolderOwner*>& folders, CSave& in,
                     const FolderDatabasePaths& paths, const std::function<void(const QString&)>& show) {
  state.setPaths(paths);
  if (folders.empty()) return;
  const QString path = paths.dbFolder + QStringLiteral("subfolders.dat");
  int archives = 0;
  {
    std::lock_guard reader(in.mutex());
    if (!QFileInfo::exists(path) || !in.loadFile(path)) return;
    const int count = in.entryCount();
    status(show, QStringLiteral("Loading %1 mirror subfolders").arg(count));
    SubFolderNumbers numbers(folders);
    int line = 0;
    while (in.readLine()) {
      ++line;
      if (line % 999 == 1) status(show, QStringLiteral("Loading %1/%2 mirror subfolders").arg(line).arg(count));
      const qint64 folderNumber = in.fieldInt(8);
      if (in.fieldCount() < 10 || folderNumber < 1 || folderNumber > qint64(folders.size())) {
        debugLog("subfolders.dat line %i ignored", line);
        continue;
      }
      SubFolderOwner& folder = *folders[std::size_t(folderNumber - 1)];
      subFolderType* sub = folder.folderSettings().mirror != mirrorOff ? subFolderOfLine(in, folder, numbers) : nullptr;
      if (!sub) {
        debugLog("subfolders.dat line %i ignored", line);
        continue;
      }
      readSubFolderLine(in, *sub, archives);
    }
  }
  int counter = 0;
  for (std::size_t i = folders.size(); i-- > 0;) {
    SubFolderOwner& folder = *folders[i];
    if (folder.folderSettings().mirror == mirrorOff) continue;
    if (!loadFolderFiles(folder, in, paths.dbFolder, int(i + 1))) {
      loadArchives(folder.treeRoot(), in, paths.dbFolder, counter, archives);
    }
    resolveRenameNumbers(folder.treeRoot());
  }
}

void loadSettingsFolderTrees(FolderDatabaseState& state, const std::vector<SubFolderOwner*>& folders, CSave& in,
                             const FolderDatabasePaths& paths) {
  state.setPaths(paths);
  const QString target = mirrorFilesFolder(paths.dbFolder);
  QDir().mkpath(target);
  int archives = 0;
  for (SubFolderOwner* folder : folders) {
    forEachInTree(folder->treeRoot(), [&](subFolderType& sub) {
      const QString& archiveName = sub.record.archiveName;
      if (archiveName.isEmpty()) return;
      ++archives;
      const QString old = paths.dbFolder + archiveName;
      // One moved by an earlier start stays as it is.
      if (QFileInfo::exists(old) && !QFileInfo::exists(target + archiveName) &&
          !QFile::rename(old, target + archiveName)) {
        debugLog("Could not move db file %s to %s", old, target);
      }
    });
  }
  int counter = 0;
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    loadArchives((*it)->treeRoot(), in, paths.dbFolder, counter, archives);
    resolveRenameNumbers((*it)->treeRoot());
  }
}
