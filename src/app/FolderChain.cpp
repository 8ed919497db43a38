/*
 * Makes a folder path exist by collecting the missing levels from the bottom up, then creating
 * them from the top down so that each mkdir finds its parent in place.
 */
#include "app/FolderChain.h"

#include "app/Logs.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>

#include <sys/stat.h>

bool createFolderRecursively(const QString& path) {
  QString existing = path;
  while (existing.size() > 1 && existing.endsWith(u'/')) existing.chop(1);
  QStringList missing;
  while (!existing.isEmpty() && !QFileInfo(existing).isDir()) {
    const qsizetype cut = existing.lastIndexOf(u'/');
    missing.prepend(existing);
    // A cut at 0 leaves only the root above, and -1 is the first part of a relative path.
    if (cut <= 0) break;
    existing.truncate(cut);
  }
  for (const QString& level : missing) {
    debugLog("createFolderRecursively createdirectory %s", level);
    // EEXIST passes because another process may have made the level meanwhile; the isDir test then
    // rejects a plain file of that name.
    if (::mkdir(QFile::encodeName(level).constData(), 0777) != 0 && errno != EEXIST) {
      debugLog("createFolderRecursively error creating directory %s %lu", level, static_cast<unsigned long>(errno));
      return false;
    }
    if (!QFileInfo(level).isDir()) {
      debugLog("createFolderRecursively error creating directory %s %lu", level, static_cast<unsigned long>(ENOTDIR));
      return false;
    }
  }
  return true;
}
