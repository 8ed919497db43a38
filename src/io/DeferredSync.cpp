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
#include <sys/stat.h>
#include <unistd.h>

namespace io {

namespace {

// This thread's innermost DeferredSync.
DeferredSync*& innermost() {
  thread_local DeferredSync* deferred = nullptr;
  return deferred;
}

// Flushes the folder's entries (the names made in it).
bool flushFolder(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
  if (fd < 0) return false;
  const bool flushed = ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  errno = error;
  return flushed;
}

// Files opened for reading, closed when it goes.
class OpenFiles {
 public:
  OpenFiles() = default;
  ~OpenFiles() {
    for (const int fd : fds_) ::close(fd);
  }
  OpenFiles(const OpenFiles&) = delete;
  OpenFiles& operator=(const OpenFiles&) = delete;

  // Opens each file and starts writing its data out, without waiting: the
  // writes of all of them go to the disk at once, before any flush waits.
  // False with errno set on the first failure.
  bool openAndStartWriting(const QStringList& files) {
    fds_.reserve(std::size_t(files.size()));
    for (const QString& file : files) {
      // The folder may be shared: a name someone replaced with a FIFO must
      // not hold the job in open(), nor a link lead to another file.
      const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
      if (fd < 0) return false;
      fds_.push_back(fd);
      struct stat found {};
      if (::fstat(fd, &found) != 0) return false;
      if (!S_ISREG(found.st_mode)) {
        errno = EINVAL;
        return false;
      }
      // A file system that cannot start it leaves it to the flush.
      if (::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) != 0 && errno != EINVAL && errno != ESPIPE) return false;
    }
    return true;
  }

  const std::vector<int>& fds() const { return fds_; }

 private:
  std::vector<int> fds_;
};

// Flushes every file's data and the size that finds it (fdatasync), several
// at once: the file system then writes their shared blocks (inode table,
// bitmaps, journal) and flushes the device's cache once for many files
// instead of once per file, one after the other (200 pages: 6 ms instead
// of 55 to 120 ms). False with errno set on the first failure.
bool flushAll(const std::vector<int>& fds) {
  constexpr std::size_t mostAtOnce = 32;
  std::atomic<std::size_t> next{0};
  std::atomic<int> failure{0};
  const auto flushSome = [&] {
    for (std::size_t i = next++; i < fds.size() && failure.load() == 0; i = next++) {
      if (::fdatasync(fds[i]) == 0) continue;
      int none = 0;
      failure.compare_exchange_strong(none, errno != 0 ? errno : EIO);
    }
  };
  {
    std::vector<std::jthread> helpers;
    try {
      for (std::size_t i = 1; i < std::min(mostAtOnce, fds.size()); ++i) helpers.emplace_back(flushSome);
    } catch (const std::system_error&) {
      // No more threads now: the ones there (and this one) do the rest.
    }
    flushSome();
  }
  if (failure.load() == 0) return true;
  errno = failure.load();
  return false;
}

// Makes the files durable, at most `mostOpen` open at a time: all their
// writes started first, then their flushes. Started together, the data of
// many small files goes out as few large writes and each shared block is
// written once, where a flush that starts its own file's writing finds the
// others' data still to write and writes the shared blocks again (under a
// neighbour's writes: 5 to 10 ms for 200 pages instead of 10 to 40 ms).
bool flushFiles(const QStringList& files) {
  constexpr qsizetype mostOpen = 256;
  for (qsizetype first = 0; first < files.size(); first += mostOpen) {
    OpenFiles open;
    if (!open.openAndStartWriting(files.mid(first, mostOpen)) || !flushAll(open.fds())) return false;
  }
  return true;
}

}  // namespace

DeferredSync::DeferredSync(const QString& folder) : folder_(QDir::cleanPath(folder)), outer_(innermost()) {
  innermost() = this;
}

DeferredSync::~DeferredSync() { innermost() = outer_; }

bool DeferredSync::sync() {
  if (!flushFiles(files_) || !flushFolder(folder_)) return false;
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
