// A sub folder's part in mirroring and synchronised folders: its directory's
// identity, the rename it takes part in, and whether it is still to be
// created or is to be deleted in the synchronised folders. The sub folder
// holds it (subFolderType::mirror); MirrorSync keeps it in step across
// the synchronised trees, the scan and the download workers read it.
#pragma once

#include "app/Guid.h"

#include <atomic>

class subFolderType;

struct MirrorLinks {
  CGuid guid;  // identity among synchronised folders
  // The sub folder this one is renamed from / to; null: none.
  subFolderType* renameFrom = nullptr;
  subFolderType* renameTo = nullptr;
  bool create = false;  // to be created (synchronised folders)
  // Marked for removal. Changed by the scan, read by workers that hold only
  // the tree lock: atomic, so that such a look needs no scan lock.
  std::atomic<bool> toDelete{false};
};
