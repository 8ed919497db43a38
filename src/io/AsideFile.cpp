#include "io/AsideFile.h"

#include "io/DeferredSync.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

namespace io {

namespace {

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

std::atomic<mode_t> theDeliveryMode{0644};

}  // namespace

namespace {

// The part of the target's name a temporary name carries: all of it, or as
// much of its start as leaves room for the mark, the process id and the
// random part within the 255 bytes a name may have, so that every name the
// folder takes can be written.
QString nameInAside(const QString& targetName) {
  // ".", ".vandrel-", ten digits, "-", eight random characters, ".vdtmp".
  constexpr qsizetype room = 255 - (1 + 9 + 10 + 1 + 8 + 6);
  if (QFile::encodeName(targetName).size() <= room) return targetName;
  qsizetype kept = 0;
  qsizetype bytes = 0;
  while (kept < targetName.size()) {
    const qsizetype step = targetName.at(kept).isHighSurrogate() && kept + 1 < targetName.size() ? 2 : 1;
    const qsizetype more = QFile::encodeName(targetName.mid(kept, step)).size();
    if (bytes + more > room) break;
    bytes += more;
    kept += step;
  }
  return targetName.left(kept);
}

}  // namespace

QString asideNameStart(const QString& targetName) {
  return QStringLiteral(".%1.vandrel-%2-").arg(nameInAside(targetName)).arg(::getpid());
}

namespace {

// What follows ".<target name>.vandrel-": the process id, the random part, the suffix.
bool isAsideTail(QStringView tail) {
  static const QRegularExpression pattern(QStringLiteral(R"(^[0-9]{1,10}-[0-9A-Za-z]{6,8}\.vdtmp$)"));
  return pattern.match(tail).hasMatch();
}

}  // namespace

bool isAsideName(const QString& name) {
  const qsizetype marker = name.lastIndexOf(QLatin1String(".vandrel-"));
  return name.startsWith(QLatin1Char('.')) && marker > 1 && isAsideTail(QStringView(name).mid(marker + 9));
}

bool isAsideNameOf(const QString& name, const QString& targetName) {
  const QString start = QLatin1Char('.') + nameInAside(targetName) + QStringLiteral(".vandrel-");
  return name.startsWith(start) && isAsideTail(QStringView(name).mid(start.size()));
}

AsideFile::AsideFile(const QString& target, mode_t mode, bool writeThrough) : target_(target) {
  const QFileInfo info(target);
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | (writeThrough ? O_DSYNC : 0);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString name = asideNameStart(info.fileName()) +
                         QStringLiteral("%1.vdtmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const QString path = info.path() + QLatin1Char('/') + name;
    fd_ = ::open(encoded(path).constData(), flags, mode);
    if (fd_ >= 0) {
      // Exactly the mode asked for: the program's own owner-only umask is
      // for the files it keeps, not the ones it delivers.
      ::fchmod(fd_, mode);
      path_ = path;
      return;
    }
    if (errno != EEXIST) return;
  }
}

AsideFile::~AsideFile() {
  const int saved = errno;
  close();
  if (!committed_ && !path_.isEmpty()) ::unlink(encoded(path_).constData());
  errno = saved;
}

bool AsideFile::write(QByteArrayView bytes) {
  const char* data = bytes.data();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd_, data, std::size_t(left));
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    left -= written;
  }
  return true;
}

bool AsideFile::sync() { return ::fsync(fd_) == 0; }

bool AsideFile::close() {
  if (fd_ < 0) return true;
  return ::close(std::exchange(fd_, -1)) == 0;
}

bool AsideFile::commit(bool replace) {
  const bool ok =
      replace ? ::rename(encoded(path_).constData(), encoded(target_).constData()) == 0 : renameNoReplace(path_, target_);
  committed_ = ok;
  return ok;
}

bool AsideFile::finish(bool replace) {
  if (!valid()) return false;
  // A file among many of one folder is flushed with the others (DeferredSync).
  const bool flushed = deferSyncOf(target_) || sync();
  return flushed && close() && commit(replace);
}

bool renameNoReplace(const QString& from, const QString& to) {
  const QByteArray f = encoded(from);
  const QByteArray t = encoded(to);
  if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
  // File systems without the flag (some network ones): a hard link fails on
  // an existing name, then the old name goes.
  if (::link(f.constData(), t.constData()) == 0) {
    ::unlink(f.constData());
    return true;
  }
  if (errno == EEXIST) return false;
  struct stat st {};
  if (::lstat(t.constData(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(f.constData(), t.constData()) == 0;
}

bool writeWholeFile(const QString& path, QByteArrayView bytes, mode_t mode, bool replace) {
  AsideFile file(path, mode);
  return file.valid() && file.write(bytes) && file.finish(replace);
}

std::optional<std::uint64_t> freeSpace(const QString& folder) {
  struct statvfs vfs {};
  if (::statvfs(encoded(folder).constData(), &vfs) != 0) return std::nullopt;
  return std::uint64_t(vfs.f_bavail) * vfs.f_frsize;
}

mode_t deliveryMode() { return theDeliveryMode.load(std::memory_order_relaxed); }

void setDeliveryMode(mode_t mode) { theDeliveryMode.store(mode & 07777, std::memory_order_relaxed); }

}  // namespace io
