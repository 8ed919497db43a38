#include "model/flow/InPlaceFile.h"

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
  if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode)) {
    throwAt(path, "File %s was replaced by a link or another kind of file since it was taken in, not processed", path);
  }
  const InPlaceIdentity& takenIn = file.extras().inPlace;
  if (!takenIn.known()) return;
  const InPlaceIdentity now = InPlaceIdentity::of(status);
  if (now.device != takenIn.device || now.inode != takenIn.inode) {
    throwAt(path, "File %s was replaced by another file since it was taken in, not processed", path);
  }
  // Renamed away and back, linked, or its owner or mode changed: what stood
  // under the name meanwhile may have been read by an earlier step.
  if (now.changeTimeNs != takenIn.changeTimeNs) {
    throwAt(path, "File %s was renamed or changed since it was taken in, not processed", path);
  }
}
