/*
 * Reuses the open descriptor while the name still leads to the same device and inode, and
 * otherwise opens the name again.
 */
#include "platform/NamedAppendFile.h"

#include "platform/AppendFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool NamedAppendFile::stillNamed(const QByteArray& name) const {
  struct stat named {};
  return file_.valid() && name == name_ && ::stat(name.constData(), &named) == 0 && named.st_dev == device_ &&
         named.st_ino == inode_;
}

bool NamedAppendFile::append(const QString& path, const QByteArray& bytes) {
  const QByteArray name = QFile::encodeName(path);
  if (!stillNamed(name)) {
    file_ = openForAppending(path, 0666);
    // The identity is read from the descriptor, since the name could be replaced after the open.
    struct stat opened {};
    if (!file_.valid() || ::fstat(file_.get(), &opened) != 0) {
      // Closing may change errno, which the caller reads.
      const int error = errno;
      file_.reset();
      errno = error;
      return false;
    }
    name_ = name;
    device_ = opened.st_dev;
    inode_ = opened.st_ino;
  }
  return writeAll(file_.get(), bytes);
}

}  // namespace platform
