#include "io/DeferredSync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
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

}  // namespace

DeferredSync::DeferredSync(const QString& folder) : folder_(QDir::cleanPath(folder)), outer_(innermost()) {
  innermost() = this;
}

DeferredSync::~DeferredSync() { innermost() = outer_; }

bool DeferredSync::sync() {
  for (const QString& file : std::as_const(files_)) {
    if (!flushPath(file, false)) return false;
  }
  if (!flushPath(folder_, true)) return false;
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
