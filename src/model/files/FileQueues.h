// How the model wakes the workers that serve the file queues, without knowing
// the worker classes: each flow model has a wake table (FlowModel::
// fileQueueWakes) that its engine fills with one hook per queue when it
// builds its workers and empties before it destroys them, so two engines in
// one process wake only their own workers. Each worker thread marks itself
// with the queue it serves so that a worker that queues a file for itself is
// not woken again (a thread-local of the calling thread: nothing shared).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>

class File;

enum class FileQueue : int {
  performAction,
  calcHash,
  convert,
  inDesign,
  photoShop,
  pitstop,
  sendEmail,
  uploadQuorvane,  // upload kind 0
  uploadFtpFolder, // upload kind 1
  uploadCopy,      // upload kind 2
  count,
};

// The upload queue of upload kind 0, 1 or 2.
FileQueue uploadQueue(int uploadKind);

// The wake hooks of one engine: one per queue, and the scheduler's timer,
// which learns when a file put on a timer is due. Its own lock guards the
// hooks; a hook runs under it (shared, so wakes run side by side), so once
// `set` returns no call of the hook it replaced is running or will start: an
// engine that empties its table before it destroys its workers is never
// called into a destroyed worker. A hook only signals its worker: it must not
// take a lock of the model, nor call `set`.
class FileQueueWakes {
 public:
  using TimerHook = std::function<void(std::uint64_t activationTick)>;

  // Installs (or, with an empty function, removes) the wake hook of a queue.
  void set(FileQueue queue, std::function<void()> wake);
  // Calls the queue's wake hook; nothing when none is installed.
  void wake(FileQueue queue) const;
  // Installs (or removes) the hook of the scheduler's timer.
  void setTimer(TimerHook timer);
  // Tells the scheduler that a file becomes due at `activationTick` (a tick of
  // platform::tickCount; File::noActivation is ignored).
  void noteTimedFile(std::uint64_t activationTick) const;

 private:
  mutable std::shared_mutex lock_;
  std::array<std::function<void()>, std::size_t(FileQueue::count)> hooks_;  // under lock_
  TimerHook timer_;                                                          // under lock_
};

// A wake hook that wakes `worker` while it lives (it keeps no reference).
template <class Worker>
std::function<void()> wakeWhileAlive(const std::shared_ptr<Worker>& worker) {
  return [weak = std::weak_ptr<Worker>(worker)] {
    if (const auto alive = weak.lock()) alive->wake();
  };
}

// Wakes the queue's worker of the file's engine (its model: flowModelOf);
// nothing for a file of no model. The overload for a model is declared with
// FlowModel (model/flow/FlowModel.h).
void wakeFileQueue(const File& file, FileQueue queue);
// Tells the scheduler of the file's engine when the file becomes due.
void noteTimedFile(const File& file, std::uint64_t activationTick);

// Marks the calling thread as the worker of a queue for the marker's lifetime.
class FileQueueThread {
 public:
  explicit FileQueueThread(FileQueue queue);
  ~FileQueueThread();
  FileQueueThread(const FileQueueThread&) = delete;
  FileQueueThread& operator=(const FileQueueThread&) = delete;

 private:
  int previous_;
};

// True when the calling thread serves `queue`.
bool runsOnQueueThread(FileQueue queue);
