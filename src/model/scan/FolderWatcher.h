// Change notices for local hot folders (inotify). A notice only asks for a
// scan soon: the directory listing decides what is in a folder, and the
// folder monitor keeps its periodic full scan because notices can be lost
// (queue overflow) or never come (network file systems).
//
// A helper thread waits on the inotify descriptor and calls `onChange` for
// a batch of notices. Then it waits until the owner starts its next scan
// round (`roundStarted`) before it reads notices again: everything noticed
// until that round lists is answered by it, so a burst of files costs one
// wake per round, not one per couple of files. Notices that come after the
// round started wake the owner again. The thread ends with the object.
#pragma once

#include <QString>

#include <condition_variable>
#include <cstdint>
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
  // Called by the owner at the top of each scan round, before it lists.
  void roundStarted();

 private:
  void run();
  // Reads the queued notices; true when there were any.
  bool readNotices();
  // False when the watcher stops before the owner's next round begins.
  bool waitForRoundAfter(std::uint64_t seen);

  std::function<void()> onChange_;
  int inotifyFd_ = -1;
  int stopFd_ = -1;  // eventfd that ends the helper thread
  mutable std::mutex mutex_;
  std::unordered_map<int, QString> watches_;  // watch descriptor -> directory
  std::mutex roundMutex_;
  std::condition_variable roundChanged_;
  std::uint64_t rounds_ = 0;  // the owner's rounds begun
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace intake
