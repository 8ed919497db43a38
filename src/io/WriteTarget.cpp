#include "io/WriteTarget.h"

#include "io/DeferredSync.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace io {

namespace {

// Emptied only when it is not: ext4 takes a truncation to nothing for a
// file being replaced and writes it out at its close.
bool emptied(int fd) {
  struct stat state {};
  if (::fstat(fd, &state) != 0) return false;
  return state.st_size == 0 || (::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0);
}

}  // namespace

TargetFile::TargetFile(const WriteTarget& target, mode_t mode) : target_(target.path()) {
  if (AsideFile* reserved = target.reserved()) {
    if (!reserved->valid()) {
      errno = EBADF;
      return;
    }
    if (emptied(reserved->fd())) file_ = reserved;
    return;
  }
  file_ = &own_.emplace(target.path(), mode);
}

bool TargetFile::finish(bool replace) {
  if (!valid()) return false;
  if (own_) return own_->finish(replace);
  // Not renamed yet: its own hidden name is what the folder's sync flushes.
  const bool flushed = deferSyncOf(file_->path()) || file_->sync();
  return flushed && file_->close();
}

bool writeWholeFile(const WriteTarget& target, QByteArrayView bytes, mode_t mode, bool replace) {
  TargetFile file(target, mode);
  return file.valid() && file.write(bytes) && file.finish(replace);
}

}  // namespace io
