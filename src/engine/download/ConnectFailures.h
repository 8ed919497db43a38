// The last connect failure of each FTP folder of a download group, shared by
// the group's listing worker and its download threads: a failure that
// repeats reaches the user log once per folder, not once per thread and not
// again each time another folder of the group failed in between.
#pragma once

#include <QString>

#include <map>
#include <mutex>

class FolderNode;

class ConnectFailures {
 public:
  // True when `text` is new for `folder` (to be logged); remembers it.
  bool isNew(const FolderNode& folder, const QString& text) {
    std::lock_guard guard(mutex_);
    QString& last = last_[&folder];
    if (last == text) return false;
    last = text;
    return true;
  }
  // The folder's server answered: its next failure is new again.
  void clear(const FolderNode& folder) {
    std::lock_guard guard(mutex_);
    last_.erase(&folder);
  }

 private:
  std::mutex mutex_;
  std::map<const FolderNode*, QString> last_;
};
