/*
 * Passes a wake for a file to the hook installed for that queue, and an activation tick to the
 * timer hook. The free functions find the table through the file and do nothing without one. Hooks
 * run under a shared lock, which set and setTimer take exclusively.
 */
#include "model/files/FileQueues.h"

#include "model/files/File.h"
#include "model/files/FileModel.h"
#include "model/files/HeldQueueWakes.h"

#include <mutex>

namespace {

thread_local int currentQueue = -1;

}  // namespace

FileQueue uploadQueue(int uploadKind) {
  switch (uploadKind) {
    case 0: return FileQueue::uploadQuorvane;
    case 1: return FileQueue::uploadFtpFolder;
    default: return FileQueue::uploadCopy;
  }
}

void FileQueueWakes::set(FileQueue queue, std::function<void()> wake) {
  std::unique_lock lock(lock_);
  hooks_[std::size_t(queue)].swap(wake);
  lock.unlock();  // the replaced hook (and what it holds) goes outside the lock
}

void FileQueueWakes::wake(FileQueue queue) const {
  // A true result ends the call before the lock is taken, and no hook runs here.
  if (holdQueueWake(*this, queue)) return;
  std::shared_lock lock(lock_);
  if (const auto& hook = hooks_[std::size_t(queue)]) hook();
}

void FileQueueWakes::setTimer(TimerHook timer) {
  std::unique_lock lock(lock_);
  timer_.swap(timer);
  lock.unlock();  // as in set
}

void FileQueueWakes::noteTimedFile(std::uint64_t activationTick) const {
  if (activationTick == File::noActivation) return;
  std::shared_lock lock(lock_);
  if (timer_) timer_(activationTick);
}

void wakeFileQueue(const File& file, FileQueue queue) {
  if (const FileQueueWakes* wakes = fileQueueWakesOf(file)) wakes->wake(queue);
}

void noteTimedFile(const File& file, std::uint64_t activationTick) {
  if (const FileQueueWakes* wakes = fileQueueWakesOf(file)) wakes->noteTimedFile(activationTick);
}

// previous_ is saved before the body overwrites currentQueue, so nested markers restore the outer
// queue, or -1, which matches no queue.
FileQueueThread::FileQueueThread(FileQueue queue) : previous_(currentQueue) { currentQueue = int(queue); }
FileQueueThread::~FileQueueThread() { currentQueue = previous_; }

bool runsOnQueueThread(FileQueue queue) { return currentQueue == int(queue); }
