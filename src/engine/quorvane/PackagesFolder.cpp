/*
 * Saves byte arrays as files in one folder and prunes it by name order, which matches age because
 * stamp() writes fixed-width fields from year down to millisecond.
 */
#include "engine/quorvane/PackagesFolder.h"

#include "app/Logs.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"

#include <QDir>

#include <algorithm>

QString PackagesFolder::stamp(const QDateTime& localTime) {
  return localTime.toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss-zzz"));
}

bool PackagesFolder::savePackageFile(const QString& name, const QByteArray& bytes, bool stamped) const {
  QString fileName = (stamped ? stamp() : QString()) + name + QStringLiteral(".XML");
  // Separators are replaced before the check, so a name a/b reaches it as a_b.XML.
  fileName.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
  if (!platform::isPlainFileName(fileName)) {
    debugLog("could not write package %s to disk package", fileName);
    return false;
  }
  QDir().mkpath(folder_);
  const QString path = platform::joinPath(folder_, fileName);
  if (!platform::writeFileAtomically(path, bytes)) {
    debugLog("could not write package %s to disk package", path);
    return false;
  }
  return true;
}

int PackagesFolder::cleanupFiles(int keep) const {
  QStringList names = QDir(folder_).entryList(QDir::Files | QDir::Hidden);
  if (names.size() <= keep) return 0;
  std::sort(names.begin(), names.end(), std::greater<>());
  int deleted = 0;
  // The names are sorted newest first, so with keep 3 the deletion starts at the fourth; a
  // negative keep counts as 0.
  for (qsizetype i = std::max(keep, 0); i < names.size(); ++i) {
    if (QFile::remove(platform::joinPath(folder_, names[i]))) ++deleted;
  }
  return deleted;
}
