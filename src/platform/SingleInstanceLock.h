// The single-instance "mutex": an flock on a lock file named after the mutex
// text, inside the program folder, so that one instance runs per program
// folder and no other account can hold, redirect or open up the file. The
// lock lives as long as the object (and dies with the process, so a crash
// never leaves it stale).
#pragma once

#include <QString>

namespace platform {

class SingleInstanceLock {
 public:
  enum class Mode { exclusive, shared };

  SingleInstanceLock() = default;
  ~SingleInstanceLock();
  SingleInstanceLock(SingleInstanceLock&& other) noexcept;
  SingleInstanceLock& operator=(SingleInstanceLock&& other) noexcept;
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // One attempt, without waiting. False when another process holds the lock
  // in a conflicting mode (an exclusive holder conflicts with everyone), and
  // when the lock file cannot be opened as a regular file of its own (a
  // symlink of that name is never followed).
  bool tryAcquire(const QString& folder, const QString& mutexName, Mode mode = Mode::exclusive);
  bool held() const { return fd_ >= 0; }
  void release();

  // The lock file in `folder` that stands for `mutexName`.
  static QString lockFilePath(const QString& folder, const QString& mutexName);

 private:
  int fd_ = -1;
};

}  // namespace platform
