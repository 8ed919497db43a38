// How the model wakes the workers that serve the file queues, without knowing
// the worker classes: the engine registers one wake hook per queue when it
// builds its workers, and each worker thread marks itself with the queue it
// serves so that a worker that queues a file for itself is not woken again.
#pragma once

#include <functional>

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

// Installs (or, with an empty function, removes) the wake hook of a queue.
void setFileQueueWake(FileQueue queue, std::function<void()> wake);
// Calls the queue's wake hook; nothing when none is registered.
void wakeFileQueue(FileQueue queue);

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
