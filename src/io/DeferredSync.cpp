#include "io/DeferredSync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

namespace io {

namespace {

// This thread's innermost DeferredSync.
DeferredSync*& innermost() {
  thread_local DeferredSync* deferred = nullptr;
  return deferred;
}

// Flushes one path opened for reading: fdatasync for a file (its data and the
// size that finds it), fsync for a folder (its entries: the renames).
bool flushPath(const QString& path, bool folder) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
  if (fd < 0) return false;
  const bool flushed = (folder ? ::fsync(fd) : ::fdatasync(fd)) == 0;
  const int error = errno;
  ::close(fd);
  errno = error;
  return flushed;
}

// Flushes every file, several at once: the file system then commits their
// sizes and blocks in one journal transaction with one device flush (a
// group commit) instead of one commit and one flush per file, one after
// the other (200 pages: 6 ms instead of 55 to 120 ms). False with errno
// set on the first failure.
bool flushFiles(const QStringList& files) {
  constexpr qsizetype mostAtOnce = 32;
  std::atomic<qsizetype> next{0};
  std::atomic<int> failure{0};
  const auto flushSome = [&] {
    for (qsizetype i = next++; i < files.size() && failure.load() == 0; i = next++) {
      if (flushPath(files[i], false)) continue;
      int none = 0;
      failure.compare_exchange_strong(none, errno != 0 ? errno : EIO);
    }
  };
  {
    std::vector<std::jthread> helpers;
    try {
      for (qsizetype i = 1; i < std::min(mostAtOnce, files.size()); ++i) helpers.emplace_back(flushSome);
    } catch (const std::system_error&) {
      // No more threads now: the ones there (and this one) do the rest.
    }
    flushSome();
  }
  if (failure.load() == 0) return true;
  errno = failure.load();
  return false;
}

}  // namespace

DeferredSync::DeferredSync(const QString& folder) : folder_(QDir::cleanPath(folder)), outer_(innermost()) {
  innermost() = this;
}

DeferredSync::~DeferredSync() { innermost() = outer_; }

bool DeferredSync::sync() {
  if (!flushFiles(files_) || !flushPath(folder_, true)) return false;
  files_.clear();
  return true;
}

bool deferSyncOf(const QString& target) {
  DeferredSync* deferred = innermost();
  if (!deferred || QDir::cleanPath(QFileInfo(target).path()) != deferred->folder_) return false;
  deferred->files_.append(target);
  return true;
}

}  // namespace io
