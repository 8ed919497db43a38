#include "io/DeferredSync.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace io {

namespace {

// The folder of this thread's innermost DeferredSync.
const QString*& deferredFolder() {
  thread_local const QString* folder = nullptr;
  return folder;
}

}  // namespace

DeferredSync::DeferredSync(const QString& folder) : folder_(QDir::cleanPath(folder)), outer_(deferredFolder()) {
  deferredFolder() = &folder_;
}

DeferredSync::~DeferredSync() { deferredFolder() = outer_; }

bool DeferredSync::sync() {
  const int fd = ::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::syncfs(fd) == 0;
  const int error = errno;
  ::close(fd);
  errno = error;
  return synced;
}

bool syncDeferredFor(const QString& folder) {
  const QString* deferred = deferredFolder();
  return deferred && *deferred == QDir::cleanPath(folder);
}

}  // namespace io
