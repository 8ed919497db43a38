/*
 * Opens files for reading in two ways: openRegularFile() refuses symlinks and whatever is not a
 * regular file, openForReading() does neither. The file type is checked on the open descriptor, so
 * the answer holds for the very file that will be read.
 */
#include "platform/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

int openRegularFile(const QString& path, struct stat& status) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  int error = 0;
  if (::fstat(fd, &status) != 0) {
    error = errno;
  } else if (!S_ISREG(status.st_mode)) {
    error = notRegularFileError;
  } else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    error = errno;
  }
  if (error == 0) return fd;
  ::close(fd);
  // Set after close(), which may overwrite errno.
  errno = error;
  return -1;
}

UniqueFd openForReading(const QString& path) {
  return UniqueFd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
}

QString openRegularFileErrorText(int error) {
  if (error == ELOOP) return QStringLiteral("it is a symbolic link, which is never followed");
  if (error == notRegularFileError) return QStringLiteral("it is not a regular file");
  char buffer[256] = {};
  // GNU strerror_r may return a text outside the buffer, so its result is used.
  return QString::fromLocal8Bit(::strerror_r(error, buffer, sizeof buffer));
}

}  // namespace platform
