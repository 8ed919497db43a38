/*
 * Clears a mirror folder's database and scanned tree under the tree lock, sparing what a download
 * worker holds.
 */
#include "model/flow/MirrorRescan.h"

#include "model/flow/FolderNode.h"
#include "model/scan/FolderDatabase.h"
#include "model/scan/SubFolder.h"

#include <mutex>
#include <vector>

namespace {

// The entries and sub folders of `sub` but those a download worker holds.
void forgetScannedEntries(subFolderType& sub) {
  std::vector<subFolderType*> kept;
  std::vector<subFolderType*> gone;
  {
    std::lock_guard guard(sub.lock());
    std::erase_if(sub.scan.files, [](const auto& entry) { return entry->scanState != scanDownloading; });
    // Children are only sorted here; removing them at once would change the list being walked.
    // Those with claimed entries are cleared from inside instead.
    for (const auto& child : sub.children) (child->holdsClaimedEntries() ? kept : gone).push_back(child.get());
  }
  for (subFolderType* child : kept) forgetScannedEntries(*child);
  for (subFolderType* child : gone) sub.removeChild(child);
}

}  // namespace

void rescanMirrorFolder(FolderNode& folder) {
  std::lock_guard tree(folder.treeLock());
  resetMirrorDatabase(folder.rootSubFolder);
  forgetScannedEntries(folder.rootSubFolder);
}
