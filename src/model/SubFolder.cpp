/*
 * Keeps a tree of directories in step with the disk and offers complete files to intake. process()
 * calls readDir(), which lists the directory with readEntries(), merges the regular files through
 * findFile(), moves finished writes into the list and then drops what stayed unseen. After that
 * process() offers the ready entries and descends into the child folders. The marks `seen` and
 * `missedScans` carry the outcome of a listing to the cleanup, so beginScan() has to run before
 * the first entry is read.
 */
#include "model/SubFolder.h"

#include "app/Logs.h"
#include "model/FilenameTemplate.h"
#include "model/FolderNode.h"
#include "model/TemplateNode.h"
#include "platform/Clock.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The sort order of `files`, which the binary search depends on. Zero means the same entry: equal
// times with the names "A.pdf" and "a.pdf" match, while the same name with another time does not.
int compareEntries(const FoundFile& a, const FoundFile& b) {
  if (a.time != b.time) return a.time < b.time ? -1 : 1;
  return a.name.compare(b.name, Qt::CaseInsensitive);
}

std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

}  // namespace

// The index of the folder's first template whose name rule matches; -1 when none.
int matchingTemplate(const FolderNode& folder, const QString& name) {
  // Counts template children only: for an action followed by two templates, a match of the second
  // template gives 1. A template without a name rule never matches but still takes up an index.
  int index = 0;
  for (const FlowNode* child : folder.children()) {
    const auto* node = dynamic_cast<const templateType*>(child);
    if (!node) continue;
    if (node->filenameTemplate && node->filenameTemplate->matchFileName(name)) return index;
    ++index;
  }
  return -1;
}

bool isIgnoredFileName(const QString& name, bool readHidden) {
  if (!name.startsWith(QLatin1Char('.'))) return false;
  // Tested before `readHidden`, so a copy in progress stays out even where hidden files are read.
  if (name.endsWith(QLatin1String(".vdtmp"))) return true;  // our own copies in progress
  return !readHidden;
}

bool isBackupFolderName(const QString& name) {
  return name.compare(QLatin1String(".VandrelBackup"), Qt::CaseInsensitive) == 0;
}

subFolderType::subFolderType(FolderNode* owner) : TypedObject(nodeTypeSubFolder), owner(owner) {
  files.reserve(100);
}

subFolderType::subFolderType(FolderNode* owner, subFolderType* parent, const QString& name, bool firstScan)
    : TypedObject(nodeTypeSubFolder), owner(owner), parent(parent), name(name), firstScan(firstScan) {
  files.reserve(100);
}

subFolderType::~subFolderType() {
  if (parent) debugLog("subFolderType::~subFolderType %x %s del %i", address(this), pathText(), toDelete ? 1 : 0);
}

// Built from the root down at each call, so a changed folder path shows at once: root "/in" and
// child "a" give "/in/a/". An empty root path stays empty.
QString subFolderType::pathText() const {
  if (!parent) {
    QString root = owner ? owner->path() : QString();
    if (!root.isEmpty() && !root.endsWith(QLatin1Char('/'))) root += QLatin1Char('/');
    return root;
  }
  return parent->pathText() + name + QLatin1Char('/');
}

bool subFolderType::findPosition(const FoundFile& entry, std::size_t& position) const {
  const auto it = std::lower_bound(files.begin(), files.end(), entry,
                                   [](const std::unique_ptr<FoundFile>& stored, const FoundFile& wanted) {
                                     return compareEntries(*stored, wanted) < 0;
                                   });
  position = std::size_t(it - files.begin());
  return it != files.end() && compareEntries(**it, entry) == 0;
}

// A null return with `insert` set means that `scanned` was moved into the list and is null for the
// caller too. On a match `scanned` stays with the caller.
FoundFile* subFolderType::findFile(std::unique_ptr<FoundFile>& scanned, bool insert) {
  std::lock_guard guard(lock_);
  std::size_t position = 0;
  FoundFile* result = nullptr;
  if (findPosition(*scanned, position)) {
    FoundFile& stored = *files[position];
    // A stored size of 0 takes over the scanned size instead of counting as a change, so the entry
    // keeps its first-seen tick when content arrives within the same time stamp.
    if (stored.size == scanned->size || stored.size == 0) {
      if (stored.size == 0) stored.size = scanned->size;
      result = &stored;
    } else {
      // A size that differs is expected while the program itself writes the file, so the stored
      // entry is kept.
      const bool beingWritten = std::any_of(writeFiles.begin(), writeFiles.end(), [&](const auto& w) {
        return w->name.compare(scanned->name, Qt::CaseInsensitive) == 0;
      });
      if (beingWritten) {
        result = &stored;
      } else {
        writelog("outside program ?? changed size of file %s %s from %llu to %llu", pathText(), scanned->name,
                 stored.size, scanned->size);
        // The changed file becomes a new entry (its stability clock starts
        // again); the old one is dropped at the end of the listing.
        stored.seen = 0;
      }
    }
  }
  if (result) {
    result->seen = 1;
    result->templateIndex = scanned->templateIndex;
    const int checkchange = owner ? owner->settings.checkchange : 0;
    // Ticks are milliseconds and `checkchange` is in seconds. With checkchange 5 and an entry
    // first seen at tick 10,000, a scan at 14,999 gives 4 and leaves it unstable; one at 15,000
    // makes it ready. With 0 the next match is enough.
    if (result->scanState == scanUnstable &&
        (scanned->firstSeenTick - result->firstSeenTick) / 1000 >= std::uint64_t(std::max(0, checkchange))) {
      result->scanState = scanReady;
    }
    return result;
  }
  if (insert) {
    findPosition(*scanned, position);
    if (files.empty()) {
      debugLog("subFolderType::findFile file not found in list inserting file  %s %s time %llu ,%llu size subFiles list is empty",
               pathText(), scanned->name, scanned->time, scanned->size);
    } else {
      debugLog("subFolderType::findFile file not found in list inserting file  %s %s time %llu ,%llu size insert at %i/%lu entry 0 : %s time %llu ,%llu",
               pathText(), scanned->name, scanned->time, scanned->size, int(position), files.size(), files[0]->name,
               files[0]->time, files[0]->size);
    }
    // The position is the lower bound, which keeps the list sorted. A file whose size changed
    // lands just before its old entry, whose `seen` of 0 marks it for clearNotFound().
    files.insert(files.begin() + std::ptrdiff_t(position), std::move(scanned));
  }
  return nullptr;
}

// Assumes that everything is gone until the listing proves otherwise. A child that vanishes goes
// from 0 to 1 in the first listing without it and to 2 in the second, where dropGoneChildren()
// removes it; folderSeen() puts it back to 0.
void subFolderType::beginScan() {
  std::lock_guard guard(lock_);
  for (auto& child : children) ++child->missedScans;
  for (auto& entry : files) entry->seen = 0;
}

void subFolderType::folderSeen() { missedScans = 0; }

void subFolderType::newFileSeen() {
  toDelete = false;
  changed = true;
  changeTick = platform::tickCount();
}

// Lifts the stamp here and in each parent up to the root; a newer stamp is never lowered.
void subFolderType::raiseChangeStamp(std::uint64_t tick) {
  for (subFolderType* s = this; s; s = s->parent) {
    if (s->changeTick < tick) s->changeTick = tick;
  }
}

void subFolderType::clearNotFound() {
  std::lock_guard guard(lock_);
  // An entry that owns a File (mirror folders) is the mirror pass's business.
  std::erase_if(files, [](const std::unique_ptr<FoundFile>& entry) { return entry->seen == 0 && !entry->file(); });
}

// The entry lives on the heap, so the returned pointer stays good while `writeFiles` grows. It is
// also the handle that deleteWriteFile() looks for.
FoundFile* subFolderType::addWriteFile(File& file, const QString& fileName) {
  std::lock_guard guard(lock_);
  auto entry = std::make_unique<FoundFile>(fileName, file.size, file.modified);
  entry->scanState = scanBeingWritten;
  entry->sourceFile = &file;
  debugLog("addwritefile %x %s%s (%s) to %s", address(this), file.folder, owner ? owner->path() : QString(), fileName,
           pathText());
  writeFiles.push_back(std::move(entry));
  return writeFiles.back().get();
}

void subFolderType::deleteWriteFile(const FoundFile* entry) {
  std::lock_guard guard(lock_);
  const auto it = std::find_if(writeFiles.begin(), writeFiles.end(), [&](const auto& w) { return w.get() == entry; });
  if (it == writeFiles.end()) {
    debugLog("deletewritefile NOT found %x %s%s %x", address(this), pathText(), entry ? entry->name : QString(),
             address(entry));
    return;
  }
  debugLog("deletewritefile %x %s%s %x", address(this), pathText(), (*it)->name, address(entry));
  writeFiles.erase(it);
}

// Runs from the last index down, so that erasing an entry does not shift those still to be
// visited. The lock is recursive, which lets findFile() take it again in here.
void subFolderType::insertWriteFiles(bool recursive) {
  std::lock_guard guard(lock_);
  if (!writeFiles.empty()) debugLog("subFolderType::insertWriteFiles %s %i files", pathText(), int(writeFiles.size()));
  for (std::size_t i = writeFiles.size(); i-- > 0;) {
    if (writeFiles[i]->scanState != scanWritten) continue;  // still being written
    const QString written = writeFiles[i]->name;
    // Listed entries of this name have to go first, whatever their time, or the finished file
    // would be listed twice.
    std::erase_if(files, [&](const auto& e) { return e->name.compare(written, Qt::CaseInsensitive) == 0; });
    std::unique_ptr<FoundFile> entry = std::move(writeFiles[i]);
    writeFiles.erase(writeFiles.begin() + std::ptrdiff_t(i));
    // In a folder with `mirror` 1 the written file counts as handled and is not offered; elsewhere
    // process() may offer it in the same pass.
    entry->scanState = owner && owner->settings.mirror == 1 ? scanHandled : scanReady;
    entry->seen = 1;
    FoundFile* stored = findFile(entry, true);
    if (stored) stored->scanState = owner && owner->settings.mirror == 1 ? scanHandled : scanReady;
  }
  if (recursive) {
    for (auto& child : children) child->insertWriteFiles(true);
  }
}

void subFolderType::deleteFolder() {
  // 2 is already above the limit in dropGoneChildren(), so one listing without the directory is
  // enough. If the directory is still listed, folderSeen() resets the count and the folder stays.
  missedScans = 2;
  writelog("deleting folder %s", pathText());
}

subFolderType* subFolderType::findChild(const QString& childName) const {
  for (const auto& child : children) {
    if (child->name == childName) return child.get();
  }
  return nullptr;
}

bool subFolderType::isBeingWritten(const QString& fileName) const {
  std::lock_guard guard(lock_);
  return std::any_of(writeFiles.begin(), writeFiles.end(), [&](const auto& w) {
    return w->scanState == scanBeingWritten && w->name.compare(fileName, Qt::CaseInsensitive) == 0;
  });
}

FoundFile* subFolderType::findByName(const QString& fileName) const {
  std::lock_guard guard(lock_);
  // Searched from the end because the list is sorted by time: of several entries with one name,
  // the newest is found.
  for (auto it = files.rbegin(); it != files.rend(); ++it) {
    if ((*it)->name.compare(fileName, Qt::CaseInsensitive) == 0) return it->get();
  }
  return nullptr;
}

void subFolderType::readDir(const ScanHooks& hooks) {
  if (hooks.folderLogging) debugLog("subFolderType::readDir %s", pathText());
  readEntries(hooks);
  // Cleared only after the listing: files found by a first scan were marked handled and are not
  // offered, while those appearing later are new.
  firstScan = false;
  std::lock_guard guard(lock_);
  insertWriteFiles(false);
  if (owner && entriesSeen > crowdedFolderEntries && owner->settings.mirror == 0) {
    owner->setFolderError(QStringLiteral("%1 files and folders in %2 this many files will slow down your system")
                              .arg(entriesSeen)
                              .arg(pathText()),
                          7);
  }
  // A listing that was stopped halfway has not reached every entry, and the unread ones would look
  // deleted. Nothing is dropped then.
  if (hooks.isRunning()) {
    dropGoneChildren();
    clearNotFound();
  }
}

void subFolderType::readEntries(const ScanHooks& hooks) {
  entriesSeen = 0;
  const QString path = pathText();
  const QByteArray native = QFile::encodeName(path);
  DIR* dir = ::opendir(native.constData());
  if (!dir) {
    // Saved at once, because later calls may overwrite errno.
    const int error = errno;
    // A vanished sub folder is dropped by its parent's next listings; the
    // root (or an unreadable directory) is a folder error.
    if (error == ENOENT && parent) {
      debugLog("subFolderType non-ftp ERROR_PATH_NOT_FOUND %s %x", path, address(parent));
      return;
    }
    logSystemError(nullptr, true, error, "Could not access folder %s", owner ? owner->path() : path);
    if (owner) owner->setFolderError(QStringLiteral("Could not access folder ( %1 )").arg(path), 1);
    return;
  }
  const std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, ::closedir);
  // Error type 1 is the access failure set above, so opening the directory settles it. Other
  // errors, such as the crowded-folder warning of type 7, stay.
  if (owner && owner->errorType == 1) owner->clearFolderError();
  // Placed after the open on purpose: a failed opendir leaves the marks of the previous listing
  // untouched, where resetting them would make every entry look deleted.
  beginScan();
  const bool recursive = owner && owner->settings.recursive;
  const bool readHidden = owner && owner->settings.readhiddensystem;
  const bool activationOnly = owner && owner->settings.enableactivation;
  const int checkchange = owner ? owner->settings.checkchange : 0;
  const int fd = ::dirfd(dir);
  while (hooks.isRunning()) {
    errno = 0;
    const dirent* item = ::readdir(dir);
    if (!item) break;
    const QString entryName = QFile::decodeName(item->d_name);
    if (entryName == QLatin1String(".") || entryName == QLatin1String("..")) continue;
    ++entriesSeen;
    struct stat st{};
    // Links are not followed, so a symbolic link is neither a directory nor a regular file here
    // and is passed over. This also keeps the tree free of loops through links.
    if (::fstatat(fd, item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    if (S_ISDIR(st.st_mode)) {
      if (!recursive || isBackupFolderName(entryName)) continue;
      subFolderType* child = findChild(entryName);
      if (!child) {
        std::lock_guard guard(lock_);
        // The child takes over `firstScan`, still true during the parent's first listing, so files
        // already present in the sub folders are treated as handled too.
        children.push_back(std::make_unique<subFolderType>(owner, this, entryName, firstScan));
        child = children.back().get();
        debugLog("new subfolder %s", child->pathText());
      }
      child->folderSeen();
      child->previousTime = child->time;
      child->time = std::int64_t(st.st_mtim.tv_sec);
      continue;
    }
    if (!S_ISREG(st.st_mode)) continue;
    if (isIgnoredFileName(entryName, readHidden)) continue;
    if (activationOnly && !entryName.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)) continue;
    if (isBeingWritten(entryName)) continue;
    const int templateIndex = owner ? matchingTemplate(*owner, entryName) : -1;
    if (templateIndex < 0) continue;
    // The later of the content and the status change time is used. A chmod alone can therefore
    // give a new time: the file no longer matches its stored entry and is inserted as a new one.
    auto scanned = std::make_unique<FoundFile>(entryName, std::uint64_t(st.st_size),
                                               std::int64_t(std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec)));
    scanned->templateIndex = std::uint32_t(templateIndex);
    // A file of size 0 may be one whose writer has not written yet: it is
    // kept as listed (never taken, never deleted) until it has content.
    scanned->scanState = firstScan ? scanHandled : (checkchange != 0 || st.st_size == 0 ? scanUnstable : scanReady);
    if (!findFile(scanned, true)) newFileSeen();
  }
}

void subFolderType::dropGoneChildren() {
  std::lock_guard guard(lock_);
  std::erase_if(children, [](const std::unique_ptr<subFolderType>& child) { return child->missedScans > 1; });
}

void subFolderType::process(const ScanHooks& hooks) {
  if (!hooks.isRunning()) return;
  if (hooks.folderLogging) debugLog("folderupdated, dir %s  remote=%i start", pathText(), 0);
  const std::uint64_t started = platform::tickCount();
  readDir(hooks);
  const std::uint64_t took = platform::tickCount() - started;
  if (took > 20'000) writelog("reading folder contents %s took %lu ms", pathText(), took);

  bool slept = false;
  for (std::size_t index = 0; index < files.size() && hooks.isRunning(); ++index) {
    FoundFile* entry = nullptr;
    {
      std::lock_guard guard(lock_);
      // Checked again under the lock, since the list may have shrunk after the loop condition read
      // its size. The lock is released before the hooks run.
      if (index >= files.size()) break;
      entry = files[index].get();
    }
    if (entry->scanState != scanReady && entry->scanState != scanOfferedAgain) continue;
    if (entry->size == 0) continue;  // nothing written yet
    // Ends the offering instead of skipping one file; the remaining entries keep their state and
    // are offered in a later pass. The sub folders are still walked.
    if (hooks.tempHasRoom && !hooks.tempHasRoom()) break;
    // One sleep per pass, and only when there is something to offer: 160 ms with the default
    // `discAccessMs` of 150.
    if (!slept) {
      if (hooks.sleep) hooks.sleep(hooks.discAccessMs + 10);
      slept = true;
    }
    if (hooks.offer) hooks.offer(*entry, *this);
  }

  if (!(owner && owner->settings.recursive)) return;
  // Works on a copy of the child pointers, so that the lock is not held during the recursive
  // scans.
  std::vector<subFolderType*> walk;
  {
    std::lock_guard guard(lock_);
    for (auto& child : children) walk.push_back(child.get());
  }
  for (std::size_t i = walk.size(); i-- > 0 && hooks.isRunning();) {
    // Only children seen by the latest listing are scanned; a missing one waits for
    // dropGoneChildren().
    if (walk[i]->missedScans == 0) {
      walk[i]->process(hooks);
    } else {
      time = previousTime - 1;
    }
  }
}
