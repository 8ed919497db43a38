/*
 * Raw POSIX calls behind the appending writers: one yields the descriptor, the other loops on
 * write until the buffer is used up.
 */
#include "platform/AppendFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

UniqueFd openForAppending(const QString& path, mode_t mode) {
  if (path.isEmpty()) {
    errno = ENOENT;
    return {};
  }
  return UniqueFd(::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, mode));
}

bool writeAll(int fd, QByteArrayView bytes) {
  for (qsizetype done = 0; done < bytes.size();) {
    const ssize_t written = ::write(fd, bytes.data() + done, std::size_t(bytes.size() - done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    // The kernel may take only part: after 4 of 10 bytes the next write starts at offset 4 with 6
    // left.
    done += written;
  }
  return true;
}

}  // namespace platform
