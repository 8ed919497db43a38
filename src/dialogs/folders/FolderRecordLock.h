// Held while a dialog writes a folder record that workers of other flows may
// read: its tree lock, then its monitor lock (the lock the target-folder
// monitor reads the monitoring settings and virtual actions under).
#pragma once

#include "model/flow/FolderNode.h"

#include <mutex>

namespace dialogs {

class FolderRecordLock {
 public:
  explicit FolderRecordLock(const FolderNode& folder) : hold_(folder.treeLock(), folder.monitorLock()) {}

 private:
  std::scoped_lock<std::recursive_mutex, std::mutex> hold_;
};

}  // namespace dialogs
