// Change notices for local hot folders (inotify). A notice only asks for a
// scan soon: the directory listing decides what is in a folder, and the
// folder monitor keeps its periodic full scan because notices can be lost
// (queue overflow) or never come (network file systems).
//
// A helper thread waits on the inotify descriptor and calls `onChange` for
// every batch of notices; the thread ends with the object.
#pragma once

#include <QString>

#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace intake {

class FolderWatcher {
 public:
  explicit FolderWatcher(std::function<void()> onChange);
  ~FolderWatcher();
  FolderWatcher(const FolderWatcher&) = delete;
  FolderWatcher& operator=(const FolderWatcher&) = delete;

  // False when inotify is not available (the periodic scan still runs).
  bool isValid() const { return inotifyFd_ >= 0; }
  // Watches one directory (not its sub folders); watching twice is harmless.
  bool watch(const QString& directory);
  std::size_t watchCount() const;

 private:
  void run();

  std::function<void()> onChange_;
  int inotifyFd_ = -1;
  int stopFd_ = -1;  // eventfd that ends the helper thread
  mutable std::mutex mutex_;
  std::unordered_map<int, QString> watches_;  // watch descriptor -> directory
  std::thread thread_;
};

}  // namespace intake
