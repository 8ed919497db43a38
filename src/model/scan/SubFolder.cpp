/*
 * Keeps an in-memory tree of a watched folder in step with the disk and offers its new files for
 * processing. process() drives one pass over a node: readDir lists the directory, merges what it
 * finds into scan.files and drops what has gone, then the renames and creations of synchronisation
 * run, processEntries renames, deletes or offers entries, and the walk goes down into the
 * children. Scans and workers share a node's entries, children and write list under that node's
 * lock; where the tree lock is needed too, it is taken first. Files the program writes itself wait
 * in scan.writeFiles until a listing merges them.
 */
#include "model/scan/SubFolder.h"

#include "app/bytes/BytePump.h"
#include "app/Logs.h"
#include "app/cipher/Md5Crc.h"
#include "model/scan/FolderAccess.h"
#include "model/scan/LoggedOnce.h"
#include "model/scan/MirrorSync.h"
#include "model/scan/SubFolderOwner.h"
#include "platform/Clock.h"
#include "platform/Owned.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The order of scan.files: time first, then name ignoring case. Size is not part of it, so two
// entries can compare equal and still differ in size; findFile and isKnownEntry check the size
// themselves.
int compareEntries(const FoundFile& a, const FoundFile& b) {
  if (a.time != b.time) return a.time < b.time ? -1 : 1;
  return a.name.compare(b.name, Qt::CaseInsensitive);
}

// A node counts as inside itself, and a null node is inside nothing. The walk follows the parent
// pointers, so it still works for a subtree already taken out of its parent's children.
bool isInside(const subFolderType* node, const subFolderType* ancestor) {
  for (; node; node = node->parent) {
    if (node == ancestor) return true;
  }
  return false;
}

// Clears every link of `node`'s tree that points into the subtree of `gone`.
void clearLinksInto(subFolderType& node, const subFolderType& gone) {
  // Held while the recursion goes down, so locks are taken from parent to child. Taking a child's
  // lock before its parent's elsewhere could deadlock with this walk.
  std::lock_guard guard(node.lock());
  if (node.mirror.renameTo && isInside(node.mirror.renameTo, &gone)) {
    debugLog("subFolderType::subFolderDeleted %s renameTo %s deleted", node.pathText(),
             node.mirror.renameTo->pathText());
    node.mirror.renameTo = nullptr;
  }
  if (node.mirror.renameFrom && isInside(node.mirror.renameFrom, &gone)) {
    debugLog("subFolderType::subFolderDeleted %s renameFrom %s deleted", node.pathText(),
             node.mirror.renameFrom->pathText());
    node.mirror.renameFrom = nullptr;
  }
  for (auto& child : node.children) {
    if (child.get() != &gone) clearLinksInto(*child, gone);
  }
}

// A hash of the name as a case-insensitive comparison sees it: names that
// compare equal fold to the same code points.
std::size_t subFolderFoldedHash(const QString& name) {
  std::size_t hash = 14695981039346656037ull;
  const qsizetype size = name.size();
  for (qsizetype i = 0; i < size; ++i) {
    char32_t code = name.at(i).unicode();
    if (QChar::isHighSurrogate(code) && i + 1 < size && name.at(i + 1).isLowSurrogate()) {
      // A surrogate pair is folded as one code point, because its halves have no case folding of
      // their own. The ++i steps over the low half so that it is not hashed a second time.
      code = QChar::surrogateToUcs4(char16_t(code), name.at(++i).unicode());
    }
    // Different names can still end in the same hash, so a match only narrows the search and the
    // names must be compared afterwards.
    hash = (hash ^ QChar::toCaseFolded(code)) * 1099511628211ull;
  }
  return hash;
}

// An entry that a pass over the listed files leaves as it is: no rename of
// synchronisation, no deletion, no stability wait, nothing to offer.
bool subFolderNothingToDo(const FoundFile& entry) {
  const int state = entry.scanState;
  return entry.renameTo.isEmpty() && state != scanReady && state != scanOfferedAgain && state != scanToDelete &&
         state != scanUnstable;
}

std::recursive_mutex& treeLockOf(SubFolderOwner* owner) {
  // Nodes without an owner share this one mutex, whichever tree they belong to. It has to be
  // recursive, like an owner's tree lock: finishListing holds it while the methods it calls take
  // it again.
  static std::recursive_mutex ownerless;
  return owner ? owner->treeLock() : ownerless;
}

}  // namespace

// Reads the file once and feeds both checksums from that pass. The entry is written only after a
// complete read, so on false its earlier md5 and crc32 are untouched.
bool computeFileDigest(const QString& path, FoundFile& entry) {
  const platform::UniqueFd file = platform::openForReading(path);
  if (!file.valid()) {
    writelog("Could not calculate crc32 checksum for %s", path);
    return false;
  }
  Md5Crc hash;
  PumpControl control;
  control.blockSize = 64'000;
  const PumpOutcome outcome = pumpBytes(file.get(), hash, control);
  if (!outcome.complete()) {
    writelog("Error while calculating cdc32 for file %s error : %s", path,
             QString::fromLocal8Bit(std::strerror(outcome.error)));
    return false;
  }
  entry.md5 = hash.final();
  entry.crc32 = hash.crc();
  return true;
}

bool isIgnoredFileName(const QString& name, bool readHidden) {
  // Everything below concerns names with a leading dot: ".a.vdtmp" is ignored even when hidden
  // files are read, ".a" only when they are not, and "a.vdtmp" is listed like any other file.
  if (!name.startsWith(QLatin1Char('.'))) return false;
  if (name.endsWith(QLatin1String(".vdtmp"))) return true;  // our own copies in progress
  return !readHidden;
}

bool isBackupFolderName(const QString& name) {
  return name.compare(QLatin1String(".VandrelBackup"), Qt::CaseInsensitive) == 0;
}

bool isStorableName(const QString& name) {
  if (!platform::isPlainFileName(name)) return false;
  // Control characters (below 0x20, and 0x7f) are refused on top of what isPlainFileName refuses,
  // so a name with a line break or a tab is not storable.
  return std::none_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

subFolderType::subFolderType(SubFolderOwner* owner) : TypedObject(nodeTypeSubFolder), owner(owner) {
  scan.files.reserve(100);
}

// The first-scan flag comes from the parent's state at creation: a directory found while its
// parent is first listed has its existing files recorded as handled, one that appears later has
// its files offered.
subFolderType::subFolderType(SubFolderOwner* owner, subFolderType* parent, const QString& name, bool firstScan)
    : TypedObject(nodeTypeSubFolder), owner(owner), parent(parent), name(name) {
  scan.firstScan = firstScan;
  scan.files.reserve(100);
}

subFolderType::~subFolderType() {
  // The path is built only for a trace line that is written: tearing down a
  // deep tree would otherwise build every sub folder's path.
  if (parent && Logs::instance().traceOn()) {
    debugLog("subFolderType::~subFolderType %x %s del %i", traceAddress(this), pathText(), mirror.toDelete ? 1 : 0);
  }
}

void subFolderType::renewDisplayText() { displayText = owner ? owner->description() : QString(); }

// Collects the nodes up to the root, then writes them in reverse behind the owner's path. With the
// root at "/in" and children "a" and "b" the result is "/in/a/b/", so callers append a file name
// directly. The root's own name is left out, and without an owner the text starts at the first
// child. No lock is taken here.
QString subFolderType::pathText() const {
  std::vector<const subFolderType*> fromHere;
  const subFolderType* root = this;
  for (; root->parent; root = root->parent) fromHere.push_back(root);
  QString text = root->owner ? root->owner->path() : QString();
  if (!text.isEmpty() && !text.endsWith(QLatin1Char('/'))) text += QLatin1Char('/');
  for (auto sub = fromHere.rbegin(); sub != fromHere.rend(); ++sub) {
    text += (*sub)->name;
    text += QLatin1Char('/');
  }
  return text;
}

QString subFolderType::getPathText() const {
  // With the host name and a space in front this is a text to show, not a path to open; file
  // operations use pathText().
  if (owner && owner->isFtp()) return owner->folderSettings().ftphostname + QLatin1Char(' ') + pathText();
  return pathText();
}

// Prepending while climbing gives the names from the top down. The root's name is not included, so
// the root itself yields an empty list.
QStringList subFolderType::namesFromRoot() const {
  QStringList names;
  for (const subFolderType* s = this; s->parent; s = s->parent) names.prepend(s->name);
  return names;
}

// Needs scan.files sorted by compareEntries. On false, `position` is where the entry has to be
// inserted to keep the order; on true, it is the first of the entries that compare equal, whatever
// their sizes.
bool subFolderType::findPosition(const FoundFile& entry, std::size_t& position) const {
  const auto it = std::lower_bound(scan.files.begin(), scan.files.end(), entry,
                                   [](const std::unique_ptr<FoundFile>& stored, const FoundFile& wanted) {
                                     return compareEntries(*stored, wanted) < 0;
                                   });
  position = std::size_t(it - scan.files.begin());
  return it != scan.files.end() && compareEntries(**it, entry) == 0;
}

// Merges a listed file into the list. A non-null result is the stored entry; null means nothing
// matched and, with `insert`, that `scanned` was moved into the list. When a mirror folder's entry
// is replaced, `scanned` comes back holding the old entry, so a caller must not go on using it as
// the file it passed in.
FoundFile* subFolderType::findFile(std::unique_ptr<FoundFile>& scanned, bool insert) {
  std::lock_guard guard(lock_);
  std::size_t position = 0;
  FoundFile* result = nullptr;
  const bool mirrors = owner && owner->folderSettings().mirror != mirrorOff;
  if (findPosition(*scanned, position)) {
    FoundFile& stored = *scan.files[position];
    if (stored.size == scanned->size || stored.size == 0) {
      // A stored size of 0 matches any size at the same time stamp: the file was listed before its
      // writer had written, and the entry takes over the size it has now.
      if (stored.size == 0) stored.size = scanned->size;
      result = &stored;
    } else {
      const bool beingWritten = std::any_of(scan.writeFiles.begin(), scan.writeFiles.end(), [&](const auto& w) {
        return w->name.compare(scanned->name, Qt::CaseInsensitive) == 0;
      });
      // An entry that is being written or downloaded keeps its place although the size differs,
      // because replacing it would take the object away from whoever is working on it.
      if (beingWritten || stored.scanState == scanDownloading) {
        result = &stored;
      } else {
        // Another program is still writing the file: the usual state of a
        // copy in progress, nothing for the user log.
        debugLog("file %s %s is still being written by another program: its size changed from %llu to %llu",
                 pathText(), scanned->name, stored.size, scanned->size);
        // The changed file becomes a new entry (its stability clock starts
        // again); the old one is dropped at the end of the listing.
        stored.seen = 0;
      }
    }
  }
  if (!result && mirrors && scanned->scanState != scanWritten) {
    // A file rewritten in a mirror folder: the new entry takes the old one's
    // place and, with the same size and content, its state (it is not
    // offered again unless `mirrortimestamp` asks for it).
    raiseChangeStamp(scanned->firstSeenTick);
    // Searched from the back, so the namesake with the latest time is met first. Here the name
    // must match exactly, case included.
    for (std::size_t i = scan.files.size(); i-- > 0;) {
      FoundFile& stored = *scan.files[i];
      if (stored.name != scanned->name) continue;
      // An entry in use is not replaced; the new one is then inserted beside it by the code
      // further down.
      if (stored.scanState == scanDownloading || stored.scanState == scanBeingWritten) break;
      debugLog("subFolderType::findFile time changed %s %s old %llu ,%llu size new %llu ,%llu size", pathText(),
               scanned->name, stored.time, stored.size, scanned->time, scanned->size);
      std::unique_ptr<FoundFile> old = std::move(scan.files[i]);
      scan.files.erase(scan.files.begin() + std::ptrdiff_t(i));
      if (old->size == scanned->size && !owner->folderSettings().mirrortimestamp) {
        static constexpr std::array<std::uint8_t, 16> none{};
        // An entry whose digest was not computed takes over the old one's, so equal size is enough
        // for it to keep the old state. A computed digest that differs leaves the new entry its
        // own state.
        if (scanned->md5 == none) scanned->md5 = old->md5;
        if (scanned->md5 == old->md5) scanned->scanState = old->scanState;
      }
      scanned->firstSeenTick = old->firstSeenTick;
      scanned->seen = 1;
      // The position found at the start no longer holds: the time has changed and an entry has
      // been erased, so the place is looked up again.
      findPosition(*scanned, position);
      scan.files.insert(scan.files.begin() + std::ptrdiff_t(position), std::move(scanned));
      result = scan.files[position].get();
      scanned = std::move(old);  // the caller drops the old entry
      scan.changed = true;
      return result;
    }
  }
  if (result) {
    result->seen = 1;
    result->templateIndex = scanned->templateIndex.load();
    const int checkchange = owner ? owner->folderSettings().checkchange : 0;
    if (result->scanState == scanUnstable &&
        (scanned->firstSeenTick - result->firstSeenTick) / 1000 >= std::uint64_t(std::max(0, checkchange))) {
      result->scanState = scanReady;
    }
    return result;
  }
  if (insert) {
    findPosition(*scanned, position);
    if (scan.files.empty()) {
      debugLog("subFolderType::findFile file not found in list inserting file  %s %s time %llu ,%llu size subFiles list is empty",
               pathText(), scanned->name, scanned->time, scanned->size);
    } else {
      debugLog("subFolderType::findFile file not found in list inserting file  %s %s time %llu ,%llu size insert at %i/%lu entry 0 : %s time %llu ,%llu",
               pathText(), scanned->name, scanned->time, scanned->size, int(position), scan.files.size(), scan.files[0]->name,
               scan.files[0]->time, scan.files[0]->size);
    }
    // If an entry of the same time and name but another size is still stored, the new one goes in
    // front of it, and the next lookup therefore finds the new one.
    scan.files.insert(scan.files.begin() + std::ptrdiff_t(position), std::move(scanned));
  }
  return nullptr;
}

// Counts a miss for every child and marks every entry unseen in advance; the listing then takes
// this back for what it finds. What is still marked afterwards is judged by dropGoneChildren and
// clearNotFound.
void subFolderType::beginScan() {
  std::lock_guard guard(lock_);
  for (auto& child : children) ++child->scan.missedScans;
  for (auto& entry : scan.files) entry->seen = 0;
}

void subFolderType::folderSeen() {
  scan.missedScans = 0;
  // The directory is on disk, so nothing is left to be created for it.
  mirror.create = false;
}

void subFolderType::newFileSeen() {
  // A new file cancels a pending removal of this sub folder.
  mirror.toDelete = false;
  scan.changed = true;
  scan.changeTick = platform::tickCount();
}

// Raises the stamp here and in every ancestor, never lowering one. A failed exchange reloads
// `seen`, so the loop ends as soon as another thread has stored an equal or later tick. With 900
// stored, 1000 is written; with 1100 stored, nothing is.
void subFolderType::raiseChangeStamp(std::uint64_t tick) {
  for (subFolderType* s = this; s; s = s->parent) {
    std::uint64_t seen = s->scan.changeTick.load(std::memory_order_relaxed);
    while (seen < tick && !s->scan.changeTick.compare_exchange_weak(seen, tick, std::memory_order_relaxed)) {
    }
  }
}

void subFolderType::clearNotFound() {
  // Taken before the node's lock because propagateVanishedFile also changes the trees of the
  // synchronised folders.
  std::lock_guard tree(treeLockOf(owner));
  std::lock_guard guard(lock_);
  const bool synchronised = owner && !owner->synchronizedFolders().empty();
  // The trace names every namesake of a vanished entry. The entries are
  // ordered once per listing by a hash of their case-folded names: grouping
  // them by folded copies of the names cost an allocation per entry, and
  // comparing every vanished entry with every other one a pass over
  // thousands of just taken-in files the whole of its time.
  std::vector<std::pair<std::size_t, std::size_t>> byName;  // (name hash, index)
  const auto namesakes = [&](const FoundFile& entry) {
    if (byName.empty()) {
      byName.reserve(scan.files.size());
      for (std::size_t i = 0; i < scan.files.size(); ++i) byName.emplace_back(subFolderFoldedHash(scan.files[i]->name), i);
      std::sort(byName.begin(), byName.end());
    }
    const std::size_t hash = subFolderFoldedHash(entry.name);
    // Looks up by hash alone (the index in the key is ignored), so the range can hold names that
    // merely share the hash, and the entry itself. The trace loop below compares again for that
    // reason.
    return std::equal_range(byName.begin(), byName.end(), std::pair(hash, std::size_t(0)),
                            [](const auto& a, const auto& b) { return a.first < b.first; });
  };
  std::vector<bool> gone(scan.files.size(), false);
  // Vanished entries are only marked in this loop, not erased, so the indices in `byName` and
  // `gone` keep pointing at the same entries.
  for (std::size_t i = scan.files.size(); i-- > 0;) {
    FoundFile& entry = *scan.files[i];
    if (entry.seen != 0 || entry.scanState == scanBeingWritten || entry.scanState == scanDownloading) {
      // A copy of our own that a listing has now seen is an ordinary handled file from here on.
      if (entry.scanState == scanWritten) entry.scanState = scanHandled;
      continue;
    }
    // The listings pass over a name the program is writing: its entry is
    // replaced when the write is through, not lost as a vanished file.
    if (!scan.writeFiles.empty() && isInWriteList(entry.name)) continue;
    scan.changed = true;
    if (debugLog("clearNotFound %s time %llu size %llu crc %lu not found", entry.name, entry.time, entry.size,
                 entry.crc32)) {
      const auto [first, last] = namesakes(entry);
      for (auto at = first; at != last; ++at) {
        const FoundFile* other = scan.files[at->second].get();
        if (other != &entry && other->name.compare(entry.name, Qt::CaseInsensitive) == 0) {
          debugLog("clearNotFound %s time %llu size %llu crc %lu FOUND", other->name, other->time, other->size,
                   other->crc32);
        }
      }
    }
    if (synchronised) MirrorSync(*this).propagateVanishedFile(entry);
    gone[i] = true;
  }
  // One sweep instead of an erase per entry (each of which moved the rest).
  std::size_t kept = 0;
  for (std::size_t i = 0; i < scan.files.size(); ++i) {
    // With entries 1 and 3 of five gone, entries 0, 2 and 4 end up at 0, 1 and 2 and the resize to
    // 3 cuts off the rest. The order is kept, so the list stays sorted. Before the first gap a
    // pointer is moved onto itself, which unique_ptr allows.
    if (!gone[i]) scan.files[kept++] = std::move(scan.files[i]);
  }
  scan.files.resize(kept);
}

// Registers a file the program is about to write, so that listings pass over its name. The
// returned pointer stays valid when the vector grows, because the entry lives on the heap, and
// ends with deleteWriteFile. The entry points at `file` and does not copy it.
FoundFile* subFolderType::addWriteFile(File& file, const QString& fileName) {
  std::lock_guard guard(lock_);
  auto entry = std::make_unique<FoundFile>(fileName, file.size, file.modified);
  entry->scanState = scanBeingWritten;
  entry->sourceFile = &file;
  debugLog("addwritefile %x %s%s (%s) to %s", traceAddress(this), file.folder, owner ? owner->path() : QString(), fileName,
           pathText());
  scan.writeFiles.push_back(std::move(entry));
  return scan.writeFiles.back().get();
}

void subFolderType::finishWriteFile(FoundFile& entry, const QString& finalName, const QString* path,
                                    std::int64_t listedTime) {
  std::lock_guard guard(lock_);
  entry.name = finalName;
  entry.copyFinished(path);
  // A listed time of 0 means none was given. The time is replaced only when no path is passed, so
  // that the entry can match what a later listing reports.
  if (path == nullptr && listedTime != 0) entry.time = listedTime;
}

// `entry` is only compared by address, not read, so a call for an entry that insertWriteFiles has
// already moved away just leaves a trace line. When it is found the entry is destroyed and the
// caller's pointer is dead.
void subFolderType::deleteWriteFile(File& file, FoundFile* entry) {
  std::lock_guard guard(lock_);
  const auto it = std::find_if(scan.writeFiles.begin(), scan.writeFiles.end(), [&](const auto& w) { return w.get() == entry; });
  if (it == scan.writeFiles.end()) {
    debugLog("deletewritefile NOT found %x %s%s %x", traceAddress(this), file.folder, file.name, traceAddress(entry));
    return;
  }
  debugLog("deletewritefile %x %s%s %x", traceAddress(this), file.folder, file.name, traceAddress(entry));
  scan.writeFiles.erase(it);
}

// Moves the finished copies from the write list into scan.files, marked as seen so that the
// clearNotFound which follows in finishListing does not take them for vanished files. In a
// mirrorNormal folder they count as handled, elsewhere they are ready to be offered.
void subFolderType::insertWriteFiles(bool recursive) {
  std::lock_guard tree(treeLockOf(owner));
  // The lock must be recursive: findFile takes it again further down.
  std::lock_guard guard(lock_);
  if (!scan.writeFiles.empty()) debugLog("subFolderType::insertWriteFiles %s %i files", pathText(), int(scan.writeFiles.size()));
  const int state = owner && owner->folderSettings().mirror == mirrorNormal ? scanHandled : scanReady;
  // Backwards, since each finished entry is erased from the vector while the loop runs; the
  // indices still to come are not shifted.
  for (std::size_t i = scan.writeFiles.size(); i-- > 0;) {
    if (scan.writeFiles[i]->scanState != scanWritten) continue;  // still being written
    const QString written = scan.writeFiles[i]->name;
    // Older entries of that name go first, so the written file does not end up twice in the list.
    // One being downloaded stays, as a worker still uses it.
    std::erase_if(scan.files, [&](const auto& e) {
      return e->scanState != scanDownloading && e->name.compare(written, Qt::CaseInsensitive) == 0;
    });
    std::unique_ptr<FoundFile> entry = std::move(scan.writeFiles[i]);
    scan.writeFiles.erase(scan.writeFiles.begin() + std::ptrdiff_t(i));
    entry->scanState = state;
    entry->seen = 1;
    FoundFile* stored = findFile(entry, true);
    if (stored) stored->scanState = state;
    scan.changed = true;
  }
  if (recursive) {
    for (auto& child : children) child->insertWriteFiles(true);
  }
}

// Does not touch the disk. Two missed scans are what dropGoneChildren needs, so the parent's next
// listing drops the node unless the directory turns up again.
void subFolderType::deleteFolder() {
  scan.missedScans = 2;
  writelog("deleting folder %s", pathText());
}

// Compares the exact name, so "A" and "a" are two children. The lock ends with the call: the
// pointer is good only as long as nobody removes the child.
subFolderType* subFolderType::findChild(const QString& childName) const {
  std::lock_guard guard(lock_);
  for (const auto& child : children) {
    if (child->name == childName) return child.get();
  }
  return nullptr;
}

// True only while the copy is in progress. isInWriteList is also true for a finished copy that has
// not been merged yet, which is why clearNotFound asks that one before it gives up an entry.
bool subFolderType::isBeingWritten(const QString& fileName) const {
  std::lock_guard guard(lock_);
  return std::any_of(scan.writeFiles.begin(), scan.writeFiles.end(), [&](const auto& w) {
    return w->scanState == scanBeingWritten && w->name.compare(fileName, Qt::CaseInsensitive) == 0;
  });
}

bool subFolderType::isInWriteList(const QString& fileName) const {
  std::lock_guard guard(lock_);
  return std::any_of(scan.writeFiles.begin(), scan.writeFiles.end(),
                     [&](const auto& w) { return w->name.compare(fileName, Qt::CaseInsensitive) == 0; });
}

// Searched from the back, so of several entries with this name the one with the latest time is
// returned.
FoundFile* subFolderType::findByName(const QString& fileName) const {
  std::lock_guard guard(lock_);
  for (auto it = scan.files.rbegin(); it != scan.files.rend(); ++it) {
    if ((*it)->name.compare(fileName, Qt::CaseInsensitive) == 0) return it->get();
  }
  return nullptr;
}

// Also looks through the descendants: dropGoneChildren keeps a vanished child as long as anything
// below it is being downloaded, because destroying the child would free that entry.
bool subFolderType::holdsClaimedEntries() const {
  std::lock_guard guard(lock_);
  if (std::any_of(scan.files.begin(), scan.files.end(), [](const auto& e) { return e->scanState == scanDownloading; })) {
    return true;
  }
  return std::any_of(children.begin(), children.end(), [](const auto& c) { return c->holdsClaimedEntries(); });
}

// Compares addresses without reading `entry`, so it can also answer whether an entry still exists;
// null means it is nowhere in this subtree.
subFolderType* subFolderType::findEntryOwner(const FoundFile* entry) {
  std::lock_guard guard(lock_);
  if (std::any_of(scan.files.begin(), scan.files.end(), [&](const auto& e) { return e.get() == entry; })) return this;
  for (auto& child : children) {
    if (subFolderType* found = child->findEntryOwner(entry)) return found;
  }
  return nullptr;
}

namespace {

// The zip jobs that wait for a folder of this removed tree to go.
void takeZipJobs(subFolderType& removed, std::vector<std::function<void()>>& jobs) {
  std::lock_guard guard(removed.lock());
  // The exchange leaves the node's job empty, so it is handed over once.
  if (removed.zipJob) jobs.push_back(std::exchange(removed.zipJob, {}));
  for (auto& child : removed.children) takeZipJobs(*child, jobs);
}

}  // namespace

// Takes the child out under this node's lock, then cleans up with only the tree lock held. An
// unknown child is ignored. `removed` keeps the subtree alive until the function ends, since the
// steps below still compare pointers against it.
void subFolderType::removeChild(subFolderType* child) {
  std::lock_guard tree(treeLockOf(owner));
  std::unique_ptr<subFolderType> removed;
  {
    std::lock_guard guard(lock_);
    const auto it = std::find_if(children.begin(), children.end(), [&](const auto& c) { return c.get() == child; });
    if (it == children.end()) return;
    removed = std::move(*it);
    children.erase(it);
  }
  if (owner) {
    std::vector<std::function<void()>> zipJobs;
    // The jobs are taken out before the subtree is destroyed and then queued on the owner to run
    // after the scan.
    takeZipJobs(*removed, zipJobs);
    owner->queueAfterScan(std::move(zipJobs));
    // Links and remembered sub folders that point into the subtree have to be cleared before it is
    // freed, or they would dangle.
    clearLinksInto(owner->treeRoot(), *removed);
    owner->forgetSubFolders([&](const subFolderType* s) { return isInside(s, removed.get()); });
  }
}

void subFolderType::readDir(const ScanHooks& hooks) {
  if (hooks.folderLogging) debugLog("subFolderType::readDir %s", pathText());
  scan.accessFailures = 0;
  readEntries(hooks);
  finishListing(hooks);
}

// Gives a sub folder of a mirror folder its identity, or checks the stored one, and then makes
// sure of its counterparts. The root, and folders without mirroring, are left alone.
void subFolderType::identifyDirectory(FolderAccess& access) {
  if (!owner || owner->folderSettings().mirror == mirrorOff || isRoot()) return;
  std::optional<CGuid> read;
  // On a first scan the stored GUID is not read, so the sub folder writes the identity it has in
  // memory, or a new one.
  if (!scan.firstScan) read = access.readFolderGUID(*this);
  if (!read || read->isNull()) {
    // A directory without identity gets one; a known sub folder keeps its own.
    const CGuid identity = mirror.guid.isNull() ? CGuid::create() : mirror.guid;
    // Kept in memory only when it was written, so that the tree does not hold an identity the
    // directory lacks.
    if (access.writeFolderGUID(identity, *this)) mirror.guid = identity;
  } else {
    MirrorSync(*this).checkGUID(*read, access);
  }
  MirrorSync(*this).createCounterparts();
}

subFolderType& subFolderType::listedDirectory(const QString& childName, std::int64_t modified) {
  subFolderType* child = findChild(childName);
  if (!child) {
    std::lock_guard guard(lock_);
    children.push_back(std::make_unique<subFolderType>(owner, this, childName, scan.firstScan));
    child = children.back().get();
    if (owner && owner->isFtp()) {
      debugLog("new subfolder ftp in %s %s", pathText(), childName);
    } else {
      debugLog("new subfolder %s", child->pathText());
    }
  }
  // Takes back the miss that beginScan counted for this child.
  child->folderSeen();
  child->scan.previousTime = child->scan.time;
  child->scan.time = modified;
  return *child;
}

// Returns -1 for a file to pass over. A mirror folder lists files without a matching template as
// well, because they have to be synchronised: they get index 0 and `handledOnly`, which keeps them
// from being offered.
int subFolderType::templateForListedFile(const QString& fileName, bool& handledOnly) const {
  handledOnly = false;
  const int index = owner ? owner->matchingTemplate(fileName) : -1;
  if (index >= 0) return index;
  if (owner && owner->folderSettings().mirror != mirrorOff) {
    handledOnly = true;
    return 0;
  }
  return -1;
}

bool subFolderType::isKnownEntry(const FoundFile& scanned) const {
  std::lock_guard guard(lock_);
  std::size_t position = 0;
  return findPosition(scanned, position) && scan.files[position]->size == scanned.size;
}

bool subFolderType::mergeListedFile(std::unique_ptr<FoundFile> scanned) {
  // With `insert` set, a null result means the entry was new and is now in the list; a match or a
  // replaced entry is not reported as new.
  if (findFile(scanned, true)) return false;
  newFileSeen();
  return true;
}

void subFolderType::dropTakenEntry(const FoundFile& entry) {
  std::lock_guard guard(lock_);
  // Name, size and time are copied before the erase, which destroys the entry that `entry` refers
  // to.
  taken_.push_back({entry.name, entry.size, entry.time, platform::tickCount()});
  std::erase_if(scan.files, [&](const auto& e) { return e.get() == &entry; });
}

bool subFolderType::wasTakenSince(const FoundFile& listed, std::uint64_t askedTick) const {
  std::lock_guard guard(lock_);
  return std::any_of(taken_.begin(), taken_.end(), [&](const TakenFile& t) {
    // A listing asked for at tick 1000 may still show a file taken at 1200, so that one counts as
    // taken; one taken at 900 does not. Name, size and time must all match, so a new file under
    // the same name is not held back.
    return t.tick >= askedTick && t.name == listed.name && t.size == listed.size && t.time == listed.time;
  });
}

void subFolderType::forgetTakenBefore(std::uint64_t askedTick) {
  std::lock_guard guard(lock_);
  // The exact opposite of the test in wasTakenSince: a record of the same tick is kept, as that
  // call would still find it.
  std::erase_if(taken_, [&](const TakenFile& t) { return t.tick < askedTick; });
}

void subFolderType::readEntries(const ScanHooks& hooks) {
  scan.entriesSeen = 0;
  const QString path = pathText();
  const QByteArray native = QFile::encodeName(path);
  DIR* dir = ::opendir(native.constData());
  if (!dir) {
    // Saved at once, because the calls that follow may overwrite errno.
    const int error = errno;
    // A vanished sub folder is dropped by its parent's next listings; the
    // root (or an unreadable directory) is a folder error.
    if (error == ENOENT && parent) {
      debugLog("subFolderType non-ftp ERROR_PATH_NOT_FOUND %s %x", path, traceAddress(parent));
      return;
    }
    logSystemError(nullptr, true, error, "Could not access folder %s", owner ? owner->path() : path);
    if (owner) owner->setFolderError(QStringLiteral("Could not access folder ( %1 )").arg(path), 1);
    return;
  }
  const Owned<DIR, ::closedir> closer(dir);
  // Type 1 is the access error set above; an error of another type is not cleared by a successful
  // open.
  if (owner && owner->folderErrorType() == 1) owner->clearFolderError();
  // Only after the directory could be opened: a failed open leaves the marks of the last listing
  // as they were, so finishListing does not take the whole content for vanished.
  beginScan();
  const bool mirrors = owner && owner->folderSettings().mirror != mirrorOff;
  if (mirrors) {
    LocalFolderAccess access;
    identifyDirectory(access);
  }
  const bool recursive = owner && owner->folderSettings().recursive;
  const bool readHidden = owner && owner->folderSettings().readhiddensystem;
  const bool activationOnly = owner && owner->folderSettings().enableactivation;
  const int checkchange = owner ? owner->folderSettings().checkchange : 0;
  const int fd = ::dirfd(dir);
  bool companion = false;
  bool whole = false;
  std::vector<std::unique_ptr<FoundFile>> listed;
  while (hooks.isRunning()) {
    // readdir returns null both at the end and on an error, and only errno tells them apart, so it
    // has to be 0 before each call.
    errno = 0;
    const dirent* item = ::readdir(dir);
    if (!item) {
      whole = errno == 0;
      break;
    }
    const QString entryName = QFile::decodeName(item->d_name);
    if (entryName == QLatin1String(".") || entryName == QLatin1String("..")) continue;
    // Counted before any filter, so ignored names and directories add to the number finishListing
    // compares with crowdedFolderEntries.
    ++scan.entriesSeen;
    companion = companion || entryName.startsWith(QLatin1String("._"));
    struct stat st{};
    // Symbolic links are not followed: they are neither directory nor regular file below and are
    // passed over, so a link to a parent directory cannot make the walk go round in circles.
    if (::fstatat(fd, item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    // Mirror folders store names in their databases and in other folders.
    if (mirrors && !isStorableName(entryName)) continue;
    if (S_ISDIR(st.st_mode)) {
      if (!recursive || isBackupFolderName(entryName)) continue;
      listedDirectory(entryName, std::int64_t(st.st_mtim.tv_sec));
      continue;
    }
    if (!S_ISREG(st.st_mode)) continue;
    if (isIgnoredFileName(entryName, readHidden)) continue;
    if (activationOnly && !entryName.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)) continue;
    if (isBeingWritten(entryName)) continue;
    bool handledOnly = false;
    const int templateIndex = templateForListedFile(entryName, handledOnly);
    if (templateIndex < 0) continue;
    auto scanned = std::make_unique<FoundFile>(entryName, std::uint64_t(st.st_size),
                                               std::int64_t(std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec)));
    scanned->templateIndex = std::uint32_t(templateIndex);
    // A file of size 0 may be one whose writer has not written yet: it is
    // kept as listed (never taken, never deleted) until it has content.
    if (scan.firstScan || handledOnly) {
      scanned->scanState = scanHandled;
    } else {
      scanned->scanState = checkchange != 0 || st.st_size == 0 ? scanUnstable : scanReady;
    }
    // The digest costs a read of the whole file, so it is computed only on a first scan and only
    // for entries the list does not hold yet.
    if (scan.firstScan && !isKnownEntry(*scanned)) computeFileDigest(path + entryName, *scanned);
    listed.push_back(std::move(scanned));
  }
  // A listing that was stopped or failed may have missed the companion files, so the earlier
  // answer stands.
  if (whole) scan.listedCompanion = companion;
  // Merged in the list's own order: the new files of a burst then go in one
  // after the other near the end of the list, where each in the directory's
  // order went in at a random place and moved all the entries after it.
  std::stable_sort(listed.begin(), listed.end(),
                   [](const auto& a, const auto& b) { return compareEntries(*a, *b) < 0; });
  for (auto& scanned : listed) mergeListedFile(std::move(scanned));
}

void subFolderType::finishListing(const ScanHooks& hooks) {
  // Cleared after readEntries, because listedDirectory hands the flag to the children it creates.
  scan.firstScan = false;
  // The tree lock only: removing a child walks the whole tree's links, which
  // must not happen while this sub folder's own lock is held.
  std::lock_guard tree(treeLockOf(owner));
  // Before clearNotFound, so that a finished copy has replaced the older entries of its name when
  // the vanished ones are looked for.
  insertWriteFiles(false);
  if (owner && scan.entriesSeen > crowdedFolderEntries && owner->folderSettings().mirror == mirrorOff) {
    owner->setFolderError(QStringLiteral("%1 files and folders in %2 this many files will slow down your system")
                              .arg(scan.entriesSeen)
                              .arg(pathText()),
                          7);
  }
  // A stopped listing has not seen everything, so nothing may be taken for gone.
  if (hooks.isRunning()) {
    dropGoneChildren();
    clearNotFound();
  }
}

void subFolderType::dropGoneChildren() {
  std::vector<subFolderType*> gone;
  {
    std::lock_guard guard(lock_);
    for (auto& child : children) {
      // Absent from one listing (1) a child stays, from two in a row (2) it goes. One that still
      // waits to be created is expected to be absent.
      if (child->scan.missedScans > 1 && !child->mirror.create && !child->holdsClaimedEntries()) gone.push_back(child.get());
    }
  }
  // Worked through after this node's lock is released. subFolderGone needs the child alive, so it
  // comes before removeChild, which destroys it.
  for (subFolderType* child : gone) {
    MirrorSync(*child).subFolderGone();
    removeChild(child);
  }
}

// One pass over this node and then its children: list, carry out waiting renames and creations,
// handle the entries, go down. Without an owner only hooks.isRunning() decides whether it runs,
// and it does not go down, as recursion is an owner's setting.
void subFolderType::process(const ScanHooks& hooks) {
  bool underPriority = false;
  const SubFolderOwner* workerFolder = hooks.workerFolder ? hooks.workerFolder() : nullptr;
  if (owner ? !owner->continueReading(*this, hooks.isRunning(), underPriority, workerFolder) : !hooks.isRunning()) {
    return;
  }
  // A priority folder asked for meanwhile ends this walk (unless this is it
  // or lies below it): a huge tree does not keep it waiting.
  const auto mayGoOn = [&] {
    const bool servesOther = hooks.workerFolder && hooks.workerFolder() != owner;
    return hooks.isRunning() && !servesOther && (underPriority || !owner || owner->noPriorityFolders());
  };
  if (hooks.folderLogging) debugLog("folderupdated, dir %s  remote=%i start", pathText(), 0);
  const std::uint64_t started = platform::tickCount();
  readDir(hooks);
  const std::uint64_t took = platform::tickCount() - started;
  if (took > 20'000) writelog("reading folder contents %s took %lu ms", pathText(), took);
  {
    LocalFolderAccess access;
    MirrorSync(*this).renameCreateSubfolders(access);
  }

  if (mirror.renameTo) {
    debugLog("subFolderType::process %s renameTo %s - no files copied", pathText(), mirror.renameTo->pathText());
  } else {
    processEntries(hooks, mayGoOn);
  }

  if (!(owner && owner->folderSettings().recursive)) return;
  if (!isRoot() && !underPriority) owner->setResumeFolder(this);
  // The walk uses a copy, since processing a child may remove or move its siblings. Each pointer
  // is checked with stillChild, which compares addresses only, before it is used.
  std::vector<subFolderType*> walk;
  {
    std::lock_guard guard(lock_);
    for (auto& child : children) walk.push_back(child.get());
  }
  auto stillChild = [this](const subFolderType* child) {
    std::lock_guard guard(lock_);
    return std::any_of(children.begin(), children.end(), [&](const auto& c) { return c.get() == child; });
  };
  for (std::size_t i = walk.size(); i-- > 0 && mayGoOn();) {
    subFolderType* child = walk[i];
    // A sub folder synchronisation moved away is no longer ours to walk.
    if (!stillChild(child)) continue;
    if (child->scan.missedScans == 0 && !child->mirror.create) {
      child->process(hooks);
      // stillChild comes first in the condition: the child may have been removed during its own
      // pass, and reading it then would touch freed memory.
      if (stillChild(child) && child->mirror.toDelete && MirrorSync(*child).canPhysicallyDeleteFolder()) {
        removeEmptyChild(*child);
      }
    } else {
      scan.time = scan.previousTime - 1;
    }
  }
}

// Goes through the entries by index and takes the lock anew for each one to handle. Waiting
// renames and deletions are carried out; ready files are offered without this lock held. It ends
// early when `mayGoOn` says so or the temporary storage has no room.
void subFolderType::processEntries(const ScanHooks& hooks, const std::function<bool()>& mayGoOn) {
  LocalFolderAccess access;
  const QString folderPath = pathText();
  const int checkchange = owner ? owner->folderSettings().checkchange : 0;
  bool slept = false;
  bool renamed = false;
  for (std::size_t index = 0; mayGoOn(); ++index) {
    FoundFile* entry = nullptr;
    int state = scanReady;
    {
      // Workers change an entry's state under the lock (zip groups mark theirs for deletion).
      // The entries with nothing to do (the files taken in since the last
      // listing, thousands after a burst) are passed over under one hold of
      // the lock, not one each.
      std::lock_guard guard(lock_);
      while (index < scan.files.size() && subFolderNothingToDo(*scan.files[index])) ++index;
      if (index >= scan.files.size()) break;
      entry = scan.files[index].get();
      state = entry->scanState;
    }
    if (!entry->renameTo.isEmpty()) {
      std::lock_guard guard(lock_);
      const QString from = folderPath + entry->name;
      const QString to = folderPath + entry->renameTo;
      // A new name that is not storable is refused before the disk is touched, so a name with a
      // path separator cannot move the file out of this folder.
      const AccessResult result = isStorableName(entry->renameTo)
                                      ? access.renamePath(from, to)
                                      : AccessResult::refused(EINVAL, QStringLiteral("not a plain name"));
      if (result.ok) {
        writelog("Renamed %s to %s because of synchronization", from, to);
        entry->name = entry->renameTo;
        // Cleared only on success: after a failure the new name stays set, so the next pass tries
        // again and the file is not offered until then.
        entry->renameTo.clear();
        scan.changed = true;
        renamed = true;
      } else {
        logSystemError(nullptr, true, result.code, "Renamed failed (%lu) %s to %s because of synchronization",
                       static_cast<unsigned long>(result.code), from, to);
      }
      continue;
    }
    if (state == scanToDelete) {
      std::lock_guard tree(treeLockOf(owner));
      std::lock_guard guard(lock_);
      const QString path = folderPath + entry->name;
      const AccessResult result = access.deleteFile(path);
      // A file that is already missing counts as deleted. After any other error the entry keeps
      // its state and the next pass tries again.
      if (result.ok || result.code == ENOENT) {
        debugLog("mirror DELETE %s time %llu size %llu crc %lu", path, entry->time, entry->size, entry->crc32);
        scan.files.erase(scan.files.begin() + std::ptrdiff_t(index));
        // The next entry has moved into this place, so the loop must visit the index again. At
        // index 0 the unsigned value wraps round and the loop's ++index brings it back to 0.
        --index;
        scan.changed = true;
      } else {
        debugLog("mirror DELETE could not delete %lu %s time %llu size %llu crc %lu err %i",
                 static_cast<unsigned long>(result.code), path, entry->time, entry->size, entry->crc32, result.code);
      }
      continue;
    }
    if (state == scanUnstable && entry->size > 0 && checkchange > 0 && hooks.dueAt) {
      // Reports when the stability wait is over: first seen at tick 50000 with checkchange 5 gives
      // 55000.
      hooks.dueAt(entry->firstSeenTick + std::uint64_t(checkchange) * 1000);
    }
    if (state != scanReady && state != scanOfferedAgain) continue;
    if (entry->size == 0) {
      // Nothing written yet: the file stays until it has content. Said once
      // per file, so that an empty file left there is not a silent mystery.
      LoggedOnce* logged = owner ? owner->rejectedFilesLogged() : nullptr;
      // The time is part of the key, so a file written anew but still empty is reported once more.
      const QString key = folderPath + entry->name + u'\t' + QString::number(entry->time);
      if (logged && logged->first(key)) {
        writelog("File %s%s is empty: it stays in the hot folder until it has content", folderPath, entry->name);
      }
      continue;
    }
    if (hooks.tempHasRoom && !hooks.tempHasRoom()) break;
    if (!slept) {
      // One wait per pass, before the first file is offered; a pass that offers nothing does not
      // sleep.
      if (hooks.sleep) hooks.sleep(hooks.discAccessMs + 10);
      slept = true;
    }
    if (hooks.offer) hooks.offer(*entry, *this);
  }
  if (renamed) {
    // New names may change the order of the list.
    std::lock_guard guard(lock_);
    // Done after the loop, as sorting inside it would shift entries past the index. Files "a" and
    // "c" of the same time change places when "a" becomes "d"; left unsorted, findPosition's
    // binary search could miss them.
    std::stable_sort(scan.files.begin(), scan.files.end(), [](const auto& a, const auto& b) { return compareEntries(*a, *b) < 0; });
  }
}

void subFolderType::removeEmptyChild(subFolderType& child) {
  const QString path = platform::withoutTrailingSeparator(child.pathText());
  // rmdir removes only an empty directory, so a file that arrived since the check makes it fail
  // and is not lost.
  if (::rmdir(QFile::encodeName(path).constData()) == 0) {
    child.deleteFolder();
    return;
  }
  const int error = errno;
  if (error == ENOTEMPTY || error == EEXIST) {
    writelog("could not delete %s because folder is not empty", path);
    // Something is in the folder, so it is kept and no longer marked. After other errors the mark
    // stays and a later walk tries again.
    child.mirror.toDelete = false;
  } else {
    writelog("could not delete %s error %lu", path, static_cast<unsigned long>(error));
  }
}
