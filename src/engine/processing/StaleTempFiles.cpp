#include "engine/processing/StaleTempFiles.h"

#include "app/Logs.h"
#include "io/AsideFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <set>

bool isOwnTemporaryName(const QString& fileName) { return io::isAsideName(fileName); }

bool isStaleTemporaryFile(const QString& path, qint64 processStartMs) {
  const QFileInfo info(path);
  if (processStartMs <= 0 || !isOwnTemporaryName(info.fileName()) || !info.isFile() || info.isSymLink()) return false;
  return info.lastModified().toMSecsSinceEpoch() < processStartMs;
}

int removeStaleTemporaryFiles(const QStringList& folders, qint64 processStartMs) {
  int removed = 0;
  std::set<QString> seen;
  for (const QString& folder : folders) {
    if (folder.isEmpty() || !seen.insert(QDir::cleanPath(folder)).second) continue;
    const QFileInfoList entries = QDir(folder).entryInfoList({QStringLiteral(".*.vdtmp")},
                                                             QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
      if (!isStaleTemporaryFile(entry.filePath(), processStartMs)) continue;
      if (QFile::remove(entry.filePath())) {
        ++removed;
        writelog("Removed %s, left by a write that did not finish when Vandrel stopped", entry.filePath());
      }
    }
  }
  return removed;
}
