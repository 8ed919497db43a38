/*
 * Carries out folder operations on the local file system with direct system calls and reports them
 * as AccessResult. The calls that change directories and files pass through outcome or failure,
 * which turn errno into a code, a text and flags the callers branch on. A directory's identity is
 * kept in an extended attribute of the directory itself, so it moves along when the directory is
 * renamed.
 */
#include "model/scan/FolderAccess.h"

#include "app/Logs.h"
#include "model/scan/SubFolder.h"
#include "platform/Paths.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

AccessResult failure(int error) {
  AccessResult result;
  result.ok = false;
  result.code = error;
  result.text = QString::fromLocal8Bit(std::strerror(error));
  result.alreadyExists = error == EEXIST;
  result.parentMissing = error == ENOENT;
  // EEXIST sets both alreadyExists and notEmpty, because a system may report a directory that
  // still has content with either code.
  result.notEmpty = error == ENOTEMPTY || error == EEXIST;
  return result;
}

// errno is read only when rc is not 0, and has to be read before another call can change it.
AccessResult outcome(int rc) { return rc == 0 ? AccessResult::success() : failure(errno); }

}  // namespace

std::optional<CGuid> LocalFolderAccess::readIdentity(const QString& directory) {
  CGuid::Bytes bytes{};
  const ssize_t read = ::getxattr(native(directory).constData(), identityAttribute, bytes.data(), bytes.size());
  if (read < 0) {
    // ENODATA only means that the directory has no identity yet, so it is not logged.
    if (errno != ENODATA) debugLog("Synchronize: read could not open GUID %s", directory);
    return std::nullopt;
  }
  if (read != static_cast<ssize_t>(bytes.size())) {
    debugLog("Synchronize: read GUID %s size error %i", directory, static_cast<int>(read));
    return std::nullopt;
  }
  return CGuid(bytes);
}

bool LocalFolderAccess::writeIdentity(const QString& directory, const CGuid& guid) {
  const CGuid::Bytes& bytes = guid.bytes();
  // Flags of 0 create the attribute or replace an existing one, which giving a directory a new
  // identity relies on.
  if (::setxattr(native(directory).constData(), identityAttribute, bytes.data(), bytes.size(), 0) != 0) {
    debugLog("Synchronize: could not write GUID of %s (%s)", directory, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
  }
  return true;
}

std::optional<CGuid> LocalFolderAccess::readFolderGUID(const subFolderType& sub) {
  return readIdentity(directoryOf(sub));
}

bool LocalFolderAccess::writeFolderGUID(const CGuid& guid, const subFolderType& sub) {
  return writeIdentity(directoryOf(sub), guid);
}

QString LocalFolderAccess::directoryOf(const subFolderType& sub) const {
  return platform::withoutTrailingSeparator(sub.pathText());
}

AccessResult LocalFolderAccess::makeDirectory(const QString& path) {
  return outcome(::mkdir(native(path).constData(), 0777));
}

AccessResult LocalFolderAccess::renamePath(const QString& from, const QString& to) {
  // renameat2 with RENAME_NOREPLACE: a rename never replaces what lies at the
  // target (a directory rename would replace an empty target directory).
  const QByteArray source = native(from);
  const QByteArray target = native(to);
  if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) {
    return AccessResult::success();
  }
  // Only these two codes mean that the flag or the call is not supported; any other error is the
  // real result of the rename.
  if (errno != EINVAL && errno != ENOSYS) return failure(errno);
  // File systems without RENAME_NOREPLACE: test, then rename.
  struct stat st{};
  // lstat does not follow links, so a symbolic link with a missing target also counts as existing.
  if (::lstat(target.constData(), &st) == 0) return failure(EEXIST);
  return outcome(::rename(source.constData(), target.constData()));
}

AccessResult LocalFolderAccess::removeDirectory(const QString& path) {
  return outcome(::rmdir(native(path).constData()));
}

AccessResult LocalFolderAccess::deleteFile(const QString& path) {
  return outcome(::unlink(native(path).constData()));
}

void LocalFolderAccess::setFileTime(const QString& path, std::int64_t time) {
  const timeval times[2] = {{static_cast<time_t>(time), 0}, {static_cast<time_t>(time), 0}};
  ::utimes(native(path).constData(), times);
}
