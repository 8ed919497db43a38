/*
 * Holds a flock on a file named after the given mutex name, so that instances can exclude each
 * other. The lock belongs to the open descriptor in fd_, where -1 means nothing is held. The
 * system drops it when the descriptor's last copy closes, even if the process dies, so a leftover
 * file blocks no later start.
 */
#include "platform/SingleInstanceLock.h"

#include <QCryptographicHash>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

SingleInstanceLock::~SingleInstanceLock() { release(); }

// The source gives up the descriptor, or its destructor would free the lock.
SingleInstanceLock::SingleInstanceLock(SingleInstanceLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

SingleInstanceLock& SingleInstanceLock::operator=(SingleInstanceLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

QString SingleInstanceLock::lockFilePath(const QString& folder, const QString& mutexName) {
  QString name = mutexName;
  for (QChar& c : name) {
    if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_') && c != QLatin1Char('.')) {
      c = QLatin1Char('_');
    }
  }
  // Long names (a program folder appended) stay unique but within NAME_MAX.
  if (name.size() > 180) {
    // Hashes the name as given, so long names that differ only past the cut still get different
    // files.
    const QByteArray digest = QCryptographicHash::hash(mutexName.toUtf8(), QCryptographicHash::Sha1).toHex();
    name = name.left(120) + QLatin1Char('_') + QString::fromLatin1(digest);
  }
  return folder + QLatin1Char('/') + name + QStringLiteral(".lock");
}

bool SingleInstanceLock::tryAcquire(const QString& folder, const QString& mutexName, Mode mode) {
  // A failed attempt therefore leaves no lock held, not even an earlier one.
  release();
  const QByteArray path = QFile::encodeName(lockFilePath(folder, mutexName));
  // Owner-only, and never through a symlink: the file must be our own.
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
    ::close(fd);
    return false;
  }
  // LOCK_NB makes a conflict fail at once instead of waiting; shared holders can coexist.
  const int operation = (mode == Mode::exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  if (::flock(fd, operation) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

// LOCK_UN frees the lock even if a forked child still has a copy of the descriptor.
void SingleInstanceLock::release() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace platform
