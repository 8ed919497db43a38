// Mirror folders and their synchronised folders: directory identities,
// renames, creations and deletions carried from a source tree into the trees
// of its synchronised folders, and then onto their storage.
//
// Another folder's tree is only ever added to or flagged from here (children
// created with `create`, rename links, entries marked); what is removed from
// a tree is removed by the thread that scans that folder.
#include "app/Logs.h"
#include "model/scan/FolderAccess.h"
#include "model/scan/FolderDatabase.h"
#include "model/scan/MirrorSync.h"
#include "model/scan/SubFolder.h"
#include "model/scan/SubFolderOwner.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// Copies the child pointers under the lock and lets it go, so that callers can walk down or change
// the children without holding it. The pointers own nothing: a child removed meanwhile leaves a
// dangling one, which is why longer walks rely on the tree lock or ask holdsChild first.
std::vector<subFolderType*> childrenOf(const subFolderType& sub) {
  std::lock_guard guard(sub.lock());
  std::vector<subFolderType*> list;
  for (const auto& child : sub.children) list.push_back(child.get());
  return list;
}

// Compares addresses only and never looks into child, so it may be asked about a pointer whose sub
// folder has already gone.
bool holdsChild(const subFolderType& sub, const subFolderType* child) {
  std::lock_guard guard(sub.lock());
  return std::any_of(sub.children.begin(), sub.children.end(), [&](const auto& c) { return c.get() == child; });
}

// Follows names from index on, one level per call, and goes back to try another child when a
// branch fails. For names {a, b} it finds a at index 0 and b at index 1, and index 2 equals the
// size, so b is returned. An empty list returns the starting folder itself.
subFolderType* matchBelow(subFolderType& at, const QStringList& names, qsizetype index) {
  if (index == names.size()) return &at;
  for (subFolderType* child : childrenOf(at)) {
    if (child->name.compare(names[index], Qt::CaseInsensitive) != 0) continue;
    if (subFolderType* found = matchBelow(*child, names, index + 1)) return found;
    // While a rename is pending, the content is still in the tree below the old place. A path that
    // uses the new name is therefore continued there as well.
    if (child->mirror.renameFrom) {
      if (subFolderType* found = matchBelow(*child->mirror.renameFrom, names, index + 1)) return found;
    }
  }
  return nullptr;
}

bool isNullDigest(const std::array<std::uint8_t, 16>& digest) { return digest == std::array<std::uint8_t, 16>{}; }

// The same content under another name: size, then the strongest check both
// entries can answer.
bool sameContent(const FoundFile& a, const FoundFile& b) {
  // The first check that both entries have decides alone: two known but different md5 values mean
  // different content, even if crc32 and time agree. A crc32 of 0 counts as unknown.
  if (a.size != b.size) return false;
  if (!isNullDigest(a.md5) && !isNullDigest(b.md5)) return a.md5 == b.md5;
  if (a.crc32 != 0 && b.crc32 != 0) return a.crc32 == b.crc32;
  return a.time == b.time;
}

// Marks the counterpart of `gone` and its files, and so on down both trees.
void markForDeletion(subFolderType& counterpart, const subFolderType& gone) {
  // The locks of both folders stay held while the recursion goes down, so each level adds two
  // more.
  std::scoped_lock both(counterpart.lock(), gone.lock());
  for (const auto& entry : gone.scan.files) {
    FoundFile* match = nullptr;
    for (auto& candidate : counterpart.scan.files) {
      // The search goes on after a hit, so of several names that differ only in case the last one
      // is marked. findMatchingFile, which searches from the back, picks the same one.
      if (candidate->name.compare(entry->name, Qt::CaseInsensitive) == 0) match = candidate.get();
    }
    if (match) {
      match->scanState = scanToDelete;
      debugLog("FolderNode::subFolderDeleted file %s set to delete", entry->name);
    } else {
      debugLog("FolderNode::subFolderDeleted file %s not found", entry->name);
    }
  }
  counterpart.mirror.toDelete = true;
  counterpart.scan.changed = true;
  for (const auto& child : gone.children) {
    for (const auto& candidate : counterpart.children) {
      if (candidate->name.compare(child->name, Qt::CaseInsensitive) == 0) markForDeletion(*candidate, *child);
    }
  }
}

// Diagnostic for a failed creation: which directories on the way are missing.
void checkParentFolderExists(QString path) {
  // Goes up one level per round and stops at the first directory that exists. For /a/b/c it tests
  // /a/b, then /a, and ends when the only slash left is the leading one.
  while (!path.isEmpty()) {
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    if (cut <= 0) break;
    path = path.left(cut);
    if (QFileInfo(path).isDir()) {
      debugLog("checkParentFolderExists %s exists", path);
      return;
    }
    debugLog("checkParentFolderExists %s does not exist", path);
  }
}

}  // namespace

// Matches by the names on the way from the root, not by identity, so the same relative place is
// found in another tree. The root of the other tree gives this tree's root.
subFolderType* SubFolderOwner::findMatchingSubFolder(const subFolderType& other) {
  return matchBelow(treeRoot(), other.namesFromRoot(), 0);
}

// When the folder is found, the result carries its lock, so the entry may be read and changed for
// as long as the caller keeps the result. A missing folder leaves sub and entry null and no lock
// held; a missing file leaves only entry null.
MatchingFile SubFolderOwner::findMatchingFile(const subFolderType& otherSub, const FoundFile& otherEntry) {
  MatchingFile result;
  const QString otherPath = otherSub.owner ? otherSub.owner->path() : QString();
  result.sub = findMatchingSubFolder(otherSub);
  if (!result.sub) {
    debugLog("FolderNode::findMatchingFile matching folder not found this folder %s other folder %s filename %s subfolder %s  %x %x",
             path(), otherPath, otherEntry.name, otherSub.pathText(), traceAddress(this), traceAddress(&otherSub));
    return result;
  }
  result.lock = std::unique_lock(result.sub->lock());
  for (auto it = result.sub->scan.files.rbegin(); it != result.sub->scan.files.rend(); ++it) {
    if ((*it)->name.compare(otherEntry.name, Qt::CaseInsensitive) == 0) {
      result.entry = it->get();
      break;
    }
  }
  if (!result.entry) {
    debugLog("FolderNode::findMatchingFile matching folder found but file not found in subfolder this folder %s other folder %s filename %s subfolder %s  %x %x",
             path(), otherPath, otherEntry.name, result.sub->pathText(), traceAddress(this), traceAddress(&otherSub));
    return result;
  }
  const FoundFile& e = *result.entry;
  debugLog("FolderNode::findMatchingFile matching found file folder %s other folder %s filename %s (this %llu %lu %lli) (other %llu %lu %lli %i)  subfolder %s  %x %x",
           path(), otherPath, otherEntry.name, e.size, e.crc32, e.time, otherEntry.size, otherEntry.crc32,
           otherEntry.time, otherEntry.scanState, result.sub->pathText(), traceAddress(this), traceAddress(&otherSub));
  return result;
}

void SubFolderOwner::subFolderDeleted(const subFolderType& gone) {
  subFolderType* counterpart = findMatchingSubFolder(gone);
  if (!counterpart) {
    // A folder that was itself marked for deletion may well have no counterpart any more, so only
    // the other case is logged.
    if (!gone.mirror.toDelete) {
      debugLog("FolderNode::subFolderDeleted matching folder not found this folder %s other subfolder %s  %x", path(),
               gone.pathText(), traceAddress(&gone));
    }
    return;
  }
  // The mark is set on a whole branch at once, so a branch that already carries it is not walked
  // again. This also ends the matter when the deletion of a parent is followed by those of its sub
  // folders.
  if (counterpart->mirror.toDelete) {
    debugLog("FolderNode::subFolderDeleted other : %s matching allready set to delete : %s", gone.pathText(),
             counterpart->pathText());
    return;
  }
  debugLog("FolderNode::subFolderDeleted other : %s will delete : %s", gone.pathText(), counterpart->pathText());
  markForDeletion(*counterpart, gone);
}

// Copies what known has finished with into this folder and on down both trees. The entries are
// first copied under the lock of known and then added under this folder's own, so the two locks
// are not held together here. The File, the source file and a pending renameTo are not carried
// over.
void MirrorSync::learnFrom(const subFolderType& known, bool movedOnly) {
  std::vector<std::unique_ptr<FoundFile>> learnt;
  {
    std::lock_guard guard(known.lock());
    for (const auto& entry : known.scan.files) {
      // Files in other states still have work to be done, so this folder has to find and take them
      // itself.
      if (entry->scanState != scanHandled && entry->scanState != scanWritten) continue;
      if (movedOnly && !entry->knownElsewhere) continue;
      auto copy = std::make_unique<FoundFile>(entry->name, entry->size, entry->time);
      copy->templateIndex = entry->templateIndex.load();
      copy->crc32 = entry->crc32;
      copy->md5 = entry->md5;
      copy->scanState = entry->scanState;
      copy->firstSeenTick = entry->firstSeenTick;
      learnt.push_back(std::move(copy));
    }
  }
  if (!learnt.empty()) {
    std::lock_guard guard(sub_.lock());
    for (auto& entry : learnt) {
      // An entry this folder already has wins over the learnt one, so its state and checks are not
      // overwritten.
      if (sub_.findByName(entry->name)) continue;
      debugLog("subFolderType::learnFrom %s%s handled in %s", sub_.pathText(), entry->name, known.pathText());
      sub_.scan.files.push_back(std::move(entry));
    }
    // Keeps the list ordered by time, oldest first, and by name without regard to case where times
    // are equal; synchronize restores the same order after it merges two lists.
    std::stable_sort(sub_.scan.files.begin(), sub_.scan.files.end(), [](const auto& a, const auto& b) {
      if (a->time != b->time) return a->time < b->time;
      return a->name.compare(b->name, Qt::CaseInsensitive) < 0;
    });
    sub_.scan.changed = true;
  }
  for (const subFolderType* child : childrenOf(known)) {
    // Folders are created even where no file was learnt, so that the identities below are known
    // too. An identity that is already set is kept.
    subFolderType* mine = sub_.findChild(child->name);
    if (!mine) {
      std::lock_guard guard(sub_.lock());
      sub_.children.push_back(std::make_unique<subFolderType>(sub_.owner, &sub_, child->name, false));
      mine = sub_.children.back().get();
    }
    if (mine->mirror.guid.isNull()) mine->mirror.guid = child->mirror.guid;
    MirrorSync(*mine).learnFrom(*child, movedOnly);
  }
}

namespace {

// The files a directory holds at its old place, before a move takes them to the new one.
void markKnownElsewhere(subFolderType& moved) {
  {
    std::lock_guard guard(moved.lock());
    for (const auto& entry : moved.scan.files) entry->knownElsewhere = true;
  }
  // The lock of this level has been released by now, so only one folder is locked at a time on the
  // way down.
  for (subFolderType* child : childrenOf(moved)) markKnownElsewhere(*child);
}

}  // namespace

// Takes in the identity read from the directory when it differs from the one in the tree. If
// another sub folder has it, the directory was copied or moved, and whether an identity can still
// be read at the old place decides which. Say a was renamed to b: b carries a's identity and a
// cannot be read, so the counterparts of a are linked to become b and the entries of a move to b.
// A null identity matches nothing and is simply stored.
void MirrorSync::checkGUID(const CGuid& read, FolderAccess& access) {
  if (read == sub_.mirror.guid) return;
  subFolderType* old = sub_.owner ? sub_.owner->treeRoot().findByGuid(read) : nullptr;
  // A hot folder inside another: what is not in its own tree is looked up in
  // the enclosing folder's, which holds this directory as well.
  SubFolderOwner* outer = !old && sub_.owner ? sub_.owner->enclosingFolder() : nullptr;
  if (outer) {
    // Held until the return, because known belongs to the enclosing folder's tree and must not be
    // removed while it is compared and learnt from.
    std::lock_guard tree(outer->treeLock());
    if (subFolderType* known = outer->treeRoot().findByGuid(read)) {
      checkEnclosingGUID(*known, access);
      // The reset comes before the new identity is stored, here and at the end of the method, so
      // it still sees the folder with its former one.
      resetMirrorDatabase(sub_);
      sub_.mirror.guid = read;
      return;
    }
  }
  if (old && old != &sub_) {
    if (access.readFolderGUID(*old)) {
      // The directory was copied: the original keeps its place under a new identity.
      const CGuid fresh = CGuid::create();
      // The tree takes the fresh identity only if it was written to the directory, so that the two
      // do not differ.
      if (access.writeFolderGUID(fresh, *old)) old->mirror.guid = fresh;
    } else {
      // The directory was moved here: its synchronised copies move along.
      const std::vector<SubFolderOwner*> synchronized = sub_.owner->synchronizedFolders();
      // A folder with renameTo already has its move planned; linking it again would give its
      // counterparts a second target.
      if (!read.isNull() && !synchronized.empty() && !old->mirror.renameTo) {
        for (std::size_t i = synchronized.size(); i-- > 0;) {
          SubFolderOwner& other = *synchronized[i];
          subFolderType* counterpart = other.findMatchingSubFolder(*old);
          if (!counterpart) {
            writelog("Synchronize: Could not find matching subfolder to rename while synchronizing %s in %s for %s while synchronizing",
                     sub_.pathText(), other.path(), old->pathText());
            continue;
          }
          // This counterpart was only planned and not yet created, so there is nothing to rename.
          // With create cleared and missedScans at 2 it counts as gone, the same limit
          // canPhysicallyDeleteFolder and deleteAllSubfolders use.
          if (counterpart->mirror.create) {
            writelog("Synchronize: subFolderType::checkGUID %s has been renamed to %s, matching subfolder %s set to create has been removed",
                     old->pathText(), sub_.pathText(), counterpart->pathText());
            // Dropped by the next listing of its parent (that folder's own thread).
            std::lock_guard guard(counterpart->lock());
            counterpart->mirror.create = false;
            counterpart->scan.missedScans = 2;
            continue;
          }
          subFolderType* parentCounterpart = other.findMatchingSubFolder(*sub_.parent);
          if (!parentCounterpart) {
            // Its place does not exist there (yet): the copy stays where it
            // is; the new directory gets its counterpart created instead.
            writelog("Synchronize: Could not find matching subfolder in %s in which to move %s to match %s",
                     other.path(), counterpart->pathText(), sub_.pathText());
            continue;
          }
          counterpart->scan.changed = true;
          // Gives the child of that name if there is one, or else a new one flagged for creation.
          // Nothing is done on the storage here: linkRename only plans the move, and
          // renameCreateSubfolders carries it out with that folder's own access.
          subFolderType& target = MirrorSync(*parentCounterpart).checkExists(sub_.name);
          target.scan.firstScan = sub_.scan.firstScan;
          debugLog("Synchronize: subFolderType::checkGUID %i rename %x  to %x", int(i), traceAddress(counterpart),
                   traceAddress(&target));
          debugLog("Synchronize: subFolderType::checkGUID %i rename %s  to %s", int(i), counterpart->pathText(),
                   target.pathText());
          MirrorSync(target).linkRename(*counterpart);
        }
      }
      markKnownElsewhere(*old);
      // The directory has already moved on the disk, so only the tree is changed. This can remove
      // old from its parent, so old must not be used after it.
      synchronize(*old, false, nullptr);
    }
  }
  resetMirrorDatabase(sub_);
  sub_.mirror.guid = read;
}

// Decides between three cases: known is this same directory, the one this was copied from, or the
// place it was moved from. The caller holds the tree lock of the enclosing folder. It also stores
// the identity and resets the database afterwards, whichever case applied.
void MirrorSync::checkEnclosingGUID(subFolderType& known, FolderAccess& access) {
  // This test has to come first. For the same directory the identity can be read as well, and it
  // would be taken for a copy and given a new one.
  if (access.directoryOf(known) == access.directoryOf(sub_)) {
    // The enclosing folder read this directory here first and moved its
    // knowledge here itself: what it knew at the old place is this folder's
    // too, while files it saw only here arrived after the move, and this
    // folder must still take them.
    debugLog("subFolderType::checkGUID %s moved here in the enclosing folder's tree first", sub_.pathText());
    learnFrom(known, true);
    return;
  }
  if (access.readFolderGUID(known)) {
    // Copied from there: the original keeps its place under a new identity.
    const CGuid fresh = CGuid::create();
    if (access.writeFolderGUID(fresh, known)) {
      // known is part of another folder's tree, so its identity is changed under its lock.
      std::lock_guard guard(known.lock());
      known.mirror.guid = fresh;
    }
    return;
  }
  debugLog("subFolderType::checkGUID %s known in the enclosing folder as %s", sub_.pathText(), known.pathText());
  // Moved here: what that tree knew of it at its old place is this folder's
  // knowledge now. Its synchronised folders had no copy of it to move; they
  // get one as for any new directory (createCounterparts).
  learnFrom(known);
}

// Plans the move of old, with the whole branch below it, to this folder by linking each pair in
// both directions. If x with a child y is to become z, then z/y is made and linked to x/y first,
// and after that z to x. synchronize removes the placeholders again when the real children arrive.
void MirrorSync::linkRename(subFolderType& old) {
  const std::vector<subFolderType*> oldChildren = childrenOf(old);
  for (std::size_t i = oldChildren.size(); i-- > 0;) {
    MirrorSync(checkExists(oldChildren[i]->name)).linkRename(*oldChildren[i]);
  }
  // scoped_lock takes the two locks without risk of deadlock, whichever order another thread uses.
  // Both links are set together so that neither side is seen with only half of the rename.
  std::scoped_lock both(sub_.lock(), old.lock());
  sub_.mirror.renameFrom = &old;
  sub_.mirror.create = true;
  old.mirror.renameTo = &sub_;
}

// Finds the child by name or adds one that is still to be created. An existing child is returned
// as it is, and its create flag is not set. The reference stays good when more children are added,
// because the list holds pointers and not the folders themselves.
subFolderType& MirrorSync::checkExists(const QString& childName) {
  std::lock_guard guard(sub_.lock());
  for (const auto& child : sub_.children) {
    if (child->name.compare(childName, Qt::CaseInsensitive) == 0) return *child;
  }
  sub_.children.push_back(std::make_unique<subFolderType>(sub_.owner, &sub_, childName, sub_.scan.firstScan));
  subFolderType& created = *sub_.children.back();
  created.mirror.create = true;
  debugLog("Synchronize: subFolderType::checkExists create %s  in %s", childName, sub_.pathText());
  return created;
}

// Plans this folder's directory in the synchronised trees. A folder that is being renamed away or
// deleted needs none, and the root needs none because roots match each other anyway. Calling it
// again does no harm, as checkExists returns the child that is already there.
void MirrorSync::createCounterparts() {
  if (sub_.mirror.renameTo || sub_.mirror.toDelete || !sub_.owner || sub_.isRoot()) return;
  for (SubFolderOwner* other : sub_.owner->synchronizedFolders()) {
    // A tree still flagged as in its first scan is left out and gets nothing planned by this call.
    if (!other || other->treeRoot().scan.firstScan) continue;
    subFolderType* parentCounterpart = other->findMatchingSubFolder(*sub_.parent);
    if (!parentCounterpart) {
      writelog("Synchronize: Could not find matching subfolder in %s in which to create new folder to match %s",
               other->path(), sub_.pathText());
      continue;
    }
    MirrorSync(*parentCounterpart).checkExists(sub_.name);
  }
}

// Moves everything in from to this folder, in the tree and, with onDisk and an access, on the
// storage too. It tries to rename the whole directory first. If that fails, children and files are
// renamed one by one, and what could not be moved may stay in from. Only an emptied from is
// removed, so a caller must not use it afterwards.
void MirrorSync::synchronize(subFolderType& from, bool onDisk, FolderAccess* access) {
  // renameCreateSubfolders already holds the tree lock when it calls this, and without an owner
  // the folder's own lock is taken again below, so these locks must allow the same thread to enter
  // twice.
  std::lock_guard tree(sub_.owner ? sub_.owner->treeLock() : sub_.lock());
  const bool remote = access && access->isRemote();
  const QString fromPath = access ? access->directoryOf(from) : from.pathText();
  const QString toPath = access ? access->directoryOf(sub_) : sub_.pathText();
  bool individually = false;
  if (onDisk && access) {
    AccessResult result = access->renamePath(fromPath, toPath);
    // A target that was made by the creation of counterparts (and is still
    // empty) gives way to the directory that is renamed into its place.
    if (!result.ok && (result.alreadyExists || (remote && !sub_.mirror.create))) {
      // Kept items go first, since a directory can be removed only when it is empty. If the
      // removal fails, the first error stays in result and the items are moved one by one.
      access->removeKeptItems(toPath);
      if (access->removeDirectory(toPath).ok) result = access->renamePath(fromPath, toPath);
    }
    if (!result.ok) {
      individually = true;
      if (remote) {
        writelog("Synchronize: Error renaming %s to %s because of synchronize (%lu %s)", fromPath, toPath,
                 static_cast<unsigned long>(result.code), result.text);
      } else {
        logSystemError(nullptr, true, result.code, "Synchronize: Error renaming %s to %s because of synchronize",
                       fromPath, toPath);
      }
      // A local target that already exists needs no making. On remote storage it is tried
      // regardless of what the rename reported, and an answer that it exists is as good as
      // success.
      if (remote || !result.alreadyExists) {
        const AccessResult made = access->makeDirectory(toPath);
        if (made.ok || made.alreadyExists) {
          debugLog("Synchronize: Created %s files will be moved individually", toPath);
        } else if (remote) {
          debugLog("Synchronize: Created %s FAILED (%lu %s) files will be moved individually", toPath,
                   static_cast<unsigned long>(made.code), made.text);
        } else {
          logSystemError(nullptr, true, made.code, "Synchronize: Created %s FAILED files will be moved individually",
                         toPath);
        }
      }
    } else {
      writelog("Synchronize: Folder renamed from %s to %s", fromPath, toPath);
    }
  }
  sub_.folderSeen();

  // Files in work that came from the moved directory point at its new place,
  // once the scan has left the tree. A folder outside every model has none.
  if (sub_.owner) sub_.owner->directoryMoved(from.pathText(), sub_.pathText());

  // After a successful rename of the whole directory its content is already in place, so the loops
  // below then change only the tree.
  const bool moveOnDisk = individually && onDisk && access;
  std::vector<subFolderType*> placeholders;
  {
    std::scoped_lock both(from.lock(), sub_.lock());
    // Runs from the back so that erasing an item does not shift those still to be visited: with
    // three children the order is 2, 1, 0.
    for (std::size_t i = from.children.size(); i-- > 0;) {
      subFolderType* child = from.children[i].get();
      if (moveOnDisk) {
        const QString a = fromPath + QLatin1Char('/') + child->name;
        const QString b = toPath + QLatin1Char('/') + child->name;
        const AccessResult result = access->renamePath(a, b);
        if (!result.ok) {
          if (remote) {
            writelog("Synchronize: Error renaming subfolder when moving individually %s to %s because of synchronize (%lu %s)",
                     a, b, static_cast<unsigned long>(result.code), result.text);
          } else {
            logSystemError(nullptr, true, result.code, "Synchronize: Error renaming subfolder %s to %s because of synchronize",
                           a, b);
          }
          // The child stays in from, which is then not empty and so is not removed at the end.
          continue;
        }
        debugLog("Synchronize: renaming subfolder when moving individually %s to %s because of synchronize", a, b);
      }
      // The placeholder made for this child by linkRename is not needed: the child itself arrives.
      if (child->mirror.renameTo && child->mirror.renameTo->parent == &sub_ &&
          child->mirror.renameTo->name.compare(child->name, Qt::CaseInsensitive) == 0) {
        // Only noted here and removed after the loops, when both locks have been released and the
        // children list is no longer being worked on. The link is cleared first, so the child does
        // not point at a removed folder.
        placeholders.push_back(child->mirror.renameTo);
        child->mirror.renameTo = nullptr;
      }
      std::unique_ptr<subFolderType> moved = std::move(from.children[i]);
      from.children.erase(from.children.begin() + std::ptrdiff_t(i));
      // The parent pointer has to change together with the owner, because the child's place in the
      // tree is derived from it.
      moved->parent = &sub_;
      sub_.children.push_back(std::move(moved));
    }
    for (std::size_t i = from.scan.files.size(); i-- > 0;) {
      FoundFile& entry = *from.scan.files[i];
      // A file a download worker holds stays with its sub folder (which then
      // stays too) until the worker gives it back.
      if (entry.scanState == scanDownloading) continue;
      if (moveOnDisk) {
        const QString a = fromPath + QLatin1Char('/') + entry.name;
        const QString b = toPath + QLatin1Char('/') + entry.name;
        const AccessResult result = access->renamePath(a, b);
        if (result.ok) {
          // Puts the time known to the entry on the moved file, so that the two agree at the new
          // place.
          access->setFileTime(b, entry.time);
          debugLog("Synchronize: renaming file when moving individually %s to %s because of synchronize", a, b);
        } else if (!remote) {
          logSystemError(nullptr, true, result.code, "Synchronize: Error renaming file %s to %s because of synchronize", a, b);
          continue;  // a local file that stayed keeps its entry where it is
        }
      }
      sub_.scan.files.push_back(std::move(from.scan.files[i]));
      from.scan.files.erase(from.scan.files.begin() + std::ptrdiff_t(i));
    }
    std::stable_sort(sub_.scan.files.begin(), sub_.scan.files.end(), [](const auto& a, const auto& b) {
      if (a->time != b->time) return a->time < b->time;
      return a->name.compare(b->name, Qt::CaseInsensitive) < 0;
    });
    sub_.scan.changed = true;
    from.scan.changed = true;
  }
  for (subFolderType* placeholder : placeholders) sub_.removeChild(placeholder);

  bool empty = false;
  {
    std::lock_guard guard(from.lock());
    empty = from.scan.files.empty() && from.children.empty();
  }
  // A file still with a download worker, or an item that could not be moved, keeps from in the
  // tree along with its rename links. The root has no parent to be removed from and stays as well.
  if (!empty || !from.parent) return;
  if (moveOnDisk) {
    // Has to come before the removal, which fails for a directory that still has something in it.
    access->moveKeptItemsAlong(fromPath, toPath);
    const AccessResult result = access->removeDirectory(fromPath);
    if (!result.ok) {
      if (remote) {
        writelog("Synchronize: Error deleting folder after all items have been moved individually %s because of synchronize (%lu %s)",
                 fromPath, static_cast<unsigned long>(result.code), result.text);
      } else {
        logSystemError(nullptr, true, result.code,
                       "Synchronize: Error deleting folder after all items have been moved individually %s", fromPath);
      }
      return;
    }
    debugLog("Synchronize: deleting folder after all items have been moved individually %s", fromPath);
  }
  // from is about to leave the tree, and matchBelow follows renameFrom, so the link must not
  // outlive it.
  if (sub_.mirror.renameFrom == &from) sub_.mirror.renameFrom = nullptr;
  // Needs from itself, so it has to run before removeChild.
  resetMirrorDatabase(from);
  from.parent->removeChild(&from);
}

// Carries out on the storage what the other methods have only planned for the direct children:
// renames first, then creations. Deeper levels are not visited, so each sub folder needs its own
// call. The tree lock is held throughout, since synchronize moves and removes folders.
void MirrorSync::renameCreateSubfolders(FolderAccess& access) {
  std::lock_guard tree(sub_.owner ? sub_.owner->treeLock() : sub_.lock());
  const std::vector<subFolderType*> walk = childrenOf(sub_);
  for (std::size_t i = walk.size(); i-- > 0;) {
    subFolderType* child = walk[i];
    if (!holdsChild(sub_, child)) continue;  // moved or removed by an earlier step
    // A pending rename can be met from its old or its new end, depending on which parent is
    // handled first. Both branches make the same call, on the new folder with the old one as
    // argument, and once it is completed the links are gone.
    if (child->mirror.renameTo) {
      MirrorSync(*child->mirror.renameTo).synchronize(*child, true, &access);
    } else if (child->mirror.renameFrom) {
      MirrorSync(*child).synchronize(*child->mirror.renameFrom, true, &access);
    } else if (child->mirror.create) {
      const QString path = access.directoryOf(*child);
      // Rename links are tested before create because linkRename sets create on its targets too.
      // Making the directory first would put an empty one in the way of the rename.
      const AccessResult result = access.makeDirectory(path);
      bool created = result.ok;
      if (!result.ok) {
        if (access.isRemote()) {
          writelog("Synchronize: failed to create folder %s in %s because of synchronize (err %lu %s)", child->name,
                   sub_.getPathText(), static_cast<unsigned long>(result.code), result.text);
        } else if (result.alreadyExists) {
          debugLog("subFolderType::renameCreateSubfolders synchronize : folder exists %s", path);
          created = true;
        } else if (result.parentMissing) {
          checkParentFolderExists(path);
        } else {
          logSystemError(nullptr, true, result.code, "Synchronize: Could not create folder %s", path);
        }
      }
      // After a failure the create flag is not touched here, so a later call tries again. A local
      // directory that already exists counts as created.
      if (created) {
        writelog("Synchronize: Created folder %s because of synchronize", path);
        child->folderSeen();
      }
    }
  }
}

// The counterparts are only marked here; the thread that scans each synchronised folder does the
// removal. They are found through the place of this folder in its tree, so the tree is asked
// before the database is reset.
void MirrorSync::subFolderGone() {
  if (sub_.owner) {
    for (SubFolderOwner* other : sub_.owner->synchronizedFolders()) {
      if (other) other->subFolderDeleted(sub_);
    }
  }
  resetMirrorDatabase(sub_);
}

// Decides whether a missing file was renamed within this folder or is gone, and passes that on to
// the synchronised trees. If a.txt vanishes and a new b.txt has the same content, b.txt becomes
// handled and the counterpart of a.txt gets renameTo b.txt; without b.txt that counterpart is set
// to delete. It takes no lock on this folder, so the caller must hold it.
void MirrorSync::propagateVanishedFile(const FoundFile& gone) {
  FoundFile* renamed = nullptr;
  for (std::size_t j = sub_.scan.files.size(); j-- > 0;) {
    FoundFile& candidate = *sub_.scan.files[j];
    if (&candidate == &gone || candidate.seen == 0) continue;
    const int state = candidate.scanState;
    // Only a file still waiting to be taken can be the new name. One that is handled or written
    // was known before and is a file of its own, even with equal content.
    if (state != scanReady && state != scanUnstable && state != scanOfferedAgain) continue;
    bool same = false;
    // Reading the file is costly, so it is done only if the sizes agree and the md5 is missing on
    // the candidate's side alone.
    if (candidate.size == gone.size && !isNullDigest(gone.md5) && isNullDigest(candidate.md5) && sub_.owner &&
        !sub_.owner->folderSettings().remote) {
      // A local file's content is at hand: it decides rather than the times.
      FoundFile probe(candidate.name, candidate.size, candidate.time);
      // The digest goes into a temporary entry, so the candidate stays unchanged if it is not the
      // one. A file that cannot be read counts as different, without falling back to crc32 or
      // time.
      same = computeFileDigest(sub_.pathText() + candidate.name, probe) && probe.md5 == gone.md5;
    } else {
      same = sameContent(gone, candidate);
    }
    if (same) {
      renamed = &candidate;
      break;
    }
  }
  if (renamed) {
    debugLog("%s file %s has been renamed to %s", sub_.record.archiveName, gone.name, renamed->name);
    // As handled it is not taken in again as a new file. The checks of the old entry are passed on
    // where they are known, so a later change can still be recognised.
    renamed->scanState = scanHandled;
    if (!isNullDigest(gone.md5)) renamed->md5 = gone.md5;
    if (gone.crc32 != 0) renamed->crc32 = gone.crc32;
  }
  for (SubFolderOwner* other : sub_.owner->synchronizedFolders()) {
    if (!other) continue;
    // match holds the lock of the found folder until the end of this round, which covers the
    // changes below.
    MatchingFile match = other->findMatchingFile(sub_, gone);
    if (!match.entry) continue;
    if (renamed) {
      match.entry->renameTo = renamed->name;
    } else {
      match.entry->scanState = scanToDelete;
    }
    match.sub->scan.changed = true;
  }
}

// Marks all entries of that name whatever their state, and leaves the removal itself to others.
// The return value tells whether there was one.
bool MirrorSync::setDeleteFile(const QString& fileName) {
  std::lock_guard guard(sub_.lock());
  bool found = false;
  for (auto& entry : sub_.scan.files) {
    if (entry->name.compare(fileName, Qt::CaseInsensitive) == 0) {
      entry->scanState = scanToDelete;
      found = true;
    }
  }
  debugLog("subFolderType::setDeleteFile %s name %s %s", sub_.pathText(), fileName, found ? "found" : "not found");
  return found;
}

// With a name it asks about that child's branch only, and an unknown child has nothing left to
// copy, so the answer is true. Without one it covers this folder and everything below it.
bool MirrorSync::isAllFilesCopied(const QString* childName) const {
  std::lock_guard guard(sub_.lock());
  if (childName) {
    for (const auto& child : sub_.children) {
      if (child->name.compare(*childName, Qt::CaseInsensitive) == 0) {
        return MirrorSync(*child).isAllFilesCopied(nullptr);
      }
    }
    return true;
  }
  bool all = true;
  for (const auto& entry : sub_.scan.files) {
    // Only these two states count as done; a file that is scanWritten still makes the answer
    // false.
    if (entry->scanState == scanHandled || entry->scanState == scanToDelete) continue;
    debugLog("subFolderType::isAllFilesCopied %s %s %i", sub_.pathText(), entry->name, entry->scanState);
    all = false;
  }
  // The recursive call stands before the && so that it runs even when all is already false, and
  // the log names the open files of every branch.
  for (const auto& child : sub_.children) all = MirrorSync(*child).isAllFilesCopied(nullptr) && all;
  return all;
}

// Any file entry prevents the deletion, whatever its state, and so does a child missed by fewer
// than two scans. The loops do not stop at the first obstacle, so the log shows them all. Only
// direct children are looked at, as a child that is present is reason enough.
bool MirrorSync::canPhysicallyDeleteFolder() const {
  std::lock_guard guard(sub_.lock());
  bool can = true;
  for (const auto& entry : sub_.scan.files) {
    debugLog("subFolderType::canPhysicallyDeleteFolder Cannot delete %s because it contains a file : %s",
             sub_.pathText(), entry->name);
    can = false;
  }
  for (const auto& child : sub_.children) {
    if (child->scan.missedScans < 2) {
      debugLog("subFolderType::canPhysicallyDeleteFolder Cannot delete %s because it contains a folder : %s missed %i",
               sub_.pathText(), child->pathText(), child->scan.missedScans.load());
      can = false;
    }
  }
  return can;
}

// With a name it marks that child's whole branch for deletion, leaves the job with the child and
// returns it, or null if there is no such child. Without a name it marks this folder and all
// below, and the job is not used.
subFolderType* MirrorSync::deleteAllSubfolders(const QString* childName, std::function<void()> job) {
  std::lock_guard guard(sub_.lock());
  if (childName) {
    for (auto& child : sub_.children) {
      // A child missed by two scans counts as gone, so an old entry does not hide a present folder
      // of the same name.
      if (child->scan.missedScans < 2 && child->name.compare(*childName, Qt::CaseInsensitive) == 0) {
        MirrorSync(*child).deleteAllSubfolders(nullptr);
        {
          std::lock_guard childGuard(child->lock());
          child->zipJob = std::move(job);
        }
        debugLog("subFolderType::deleteAllSubfolders %s - root - activeZipping %x", child->pathText(), child->zipJob ? 1 : 0);
        return child.get();
      }
    }
    return nullptr;
  }
  debugLog("subFolderType::deleteAllSubfolders %s", sub_.pathText());
  sub_.mirror.toDelete = true;
  for (auto& child : sub_.children) MirrorSync(*child).deleteAllSubfolders(nullptr);
  return &sub_;
}

// Searches this folder first and then each branch to its end. A null identity is refused at the
// start, since it would otherwise match the first folder that has none yet.
subFolderType* subFolderType::findByGuid(const CGuid& id) {
  if (id.isNull()) return nullptr;
  if (mirror.guid == id) return this;
  for (subFolderType* child : childrenOf(*this)) {
    if (subFolderType* found = child->findByGuid(id)) return found;
  }
  return nullptr;
}

subFolderType* subFolderType::findByNumber(int wanted) {
  if (record.number == wanted) return this;
  for (subFolderType* child : childrenOf(*this)) {
    if (subFolderType* found = child->findByNumber(wanted)) return found;
  }
  return nullptr;
}

// Adds to the four totals and does not reset them, so the caller sets them to 0 first. Waiting
// files are counted in both pairs: a ready file of 100 bytes and a handled one of 50 add 150 bytes
// and 2 files, of which 100 bytes and 1 file are waiting.
void subFolderType::countFiles(std::uint64_t& bytes, std::uint64_t& count, std::uint64_t& waitingBytes,
                               std::uint64_t& waitingCount) const {
  std::lock_guard guard(lock());
  for (const auto& entry : scan.files) {
    bytes += entry->size;
    ++count;
    if (entry->scanState == scanReady || entry->scanState == scanUnstable || entry->scanState == scanOfferedAgain) {
      waitingBytes += entry->size;
      ++waitingCount;
    }
  }
  for (const auto& child : children) child->countFiles(bytes, count, waitingBytes, waitingCount);
}
