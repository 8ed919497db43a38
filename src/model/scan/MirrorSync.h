// Mirror sync of one sub folder: keeps the trees of a mirror folder's
// synchronised folders in step with it (directory identities, renames,
// creations, deletions) and then their storage. Made on the sub folder it
// works on (`MirrorSync(sub).createCounterparts()`) and gone after the call:
// what it changes is the sub folder's `mirror` links, its scan state and its
// children, under the sub folder's locks in the order SubFolder.h gives.
#pragma once

#include "app/Guid.h"

#include <QString>

#include <functional>

class FolderAccess;
class subFolderType;
class FoundFile;

class MirrorSync {
 public:
  explicit MirrorSync(subFolderType& sub) : sub_(sub) {}

  // The stored GUID of the directory was read by a listing.
  void checkGUID(const CGuid& read, FolderAccess& access);
  // checkGUID of a GUID that the tree of the folder this one lies inside holds (at `known`).
  void checkEnclosingGUID(subFolderType& known, FolderAccess& access);
  // Prepares a rename from `old` to this sub folder (recursively for children).
  void linkRename(subFolderType& old);
  // Moves the directory `from` and its content to this sub folder's place.
  void synchronize(subFolderType& from, bool onDisk, FolderAccess* access);
  // Carries out the renames and creations the children wait for.
  void renameCreateSubfolders(FolderAccess& access);
  // Makes sure this sub folder exists in every synchronised folder.
  void createCounterparts();
  // The child of that name (ignoring case); created with `create` set when missing.
  subFolderType& checkExists(const QString& childName);
  // The directory vanished from a source folder: the synchronised folders
  // mark their counterparts for deletion, the database file is dropped.
  void subFolderGone();
  // A listed file vanished (under the sub folder's lock): a file of the same
  // content is taken as its new name, and the copies in the synchronised
  // folders are renamed or marked for deletion.
  void propagateVanishedFile(const FoundFile& gone);
  bool setDeleteFile(const QString& fileName);
  bool isAllFilesCopied(const QString* childName) const;
  bool canPhysicallyDeleteFolder() const;
  // Marks the child of that name (or, without a name, this one) and every
  // descendant for removal; returns the marked child, which keeps `zipJob`
  // to run once the scan has removed it.
  subFolderType* deleteAllSubfolders(const QString* childName, std::function<void()> zipJob = {});
  // Takes what the tree of an enclosing hot folder knows of this directory
  // (`known`, same content): the files handled there and the sub folders
  // with their identities. Copied, not moved: that tree is its folder's own.
  // With `movedOnly`, only the files that tree knew at another place before
  // a move brought them here (FoundFile::knownElsewhere).
  void learnFrom(const subFolderType& known, bool movedOnly = false);

 private:
  subFolderType& sub_;
};
