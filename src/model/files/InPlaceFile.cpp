/*
 * Throws when the path of a file from an in-place hot folder no longer leads to the regular file
 * that was taken in.
 */
#include "model/files/InPlaceFile.h"

#include "app/CWException.h"
#include "app/PathFailures.h"
#include "model/files/File.h"
#include "model/flow/FolderNode.h"

#include <QFile>

#include <sys/stat.h>

void checkInPlaceFile(const File& file) {
  if (!file.hotFolder || file.hotFolder->settings.mirror != mirrorInPlace) return;
  struct stat status {};
  const QString path = file.tempName;
  // lstat looks at the name itself, so a symbolic link fails S_ISREG even when it points to a
  // regular file.
  if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode)) {
    throwAt(path, "File %s was replaced by a link or another kind of file since it was taken in, not processed", path);
  }
  const FileExtras& extras = file.extras();
  if (extras.inPlaceInode == 0) return;
  if (std::uint64_t(status.st_dev) != extras.inPlaceDevice || std::uint64_t(status.st_ino) != extras.inPlaceInode) {
    throwAt(path, "File %s was replaced by another file since it was taken in, not processed", path);
  }
}
