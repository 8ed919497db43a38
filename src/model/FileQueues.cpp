/*
 * Keeps one wake callback per queue in a mutex-guarded table, and in each thread the number of the
 * queue it serves.
 */
#include "model/FileQueues.h"

#include <array>
#include <mutex>

namespace {

struct WakeHooks {
  std::mutex mutex;
  std::array<std::function<void()>, std::size_t(FileQueue::count)> hooks;
};

WakeHooks& wakeHooks() {
  static WakeHooks hooks;
  return hooks;
}

// -1 matches no queue, so an unmarked thread serves none.
thread_local int currentQueue = -1;

}  // namespace

FileQueue uploadQueue(int uploadKind) {
  switch (uploadKind) {
    case 0: return FileQueue::uploadQuorvane;
    case 1: return FileQueue::uploadFtpFolder;
    default: return FileQueue::uploadCopy;
  }
}

void setFileQueueWake(FileQueue queue, std::function<void()> wake) {
  WakeHooks& hooks = wakeHooks();
  std::lock_guard lock(hooks.mutex);
  hooks.hooks[std::size_t(queue)] = std::move(wake);
}

void wakeFileQueue(FileQueue queue) {
  std::function<void()> wake;
  {
    WakeHooks& hooks = wakeHooks();
    std::lock_guard lock(hooks.mutex);
    wake = hooks.hooks[std::size_t(queue)];
  }
  // Called on a copy, outside the lock, so a hook may itself install or wake hooks without
  // deadlock.
  if (wake) wake();
}

// Keeping the earlier mark lets markers nest on one thread.
FileQueueThread::FileQueueThread(FileQueue queue) : previous_(currentQueue) { currentQueue = int(queue); }
FileQueueThread::~FileQueueThread() { currentQueue = previous_; }

bool runsOnQueueThread(FileQueue queue) { return currentQueue == int(queue); }
