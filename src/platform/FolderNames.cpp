/*
 * Derives display names from the path text alone, without touching the file system.
 */
#include "platform/FolderNames.h"

#include <algorithm>

namespace platform {

namespace {
QString withoutTrailingSlash(QString path) {
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  return path;
}
}  // namespace

QString lastFolderName(const QString& path) {
  const QString name = path.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
  return name.isEmpty() ? path : name;
}

QString distinctFolderName(const QString& path, const QStringList& shown) {
  const QString name = lastFolderName(path);
  const QString own = withoutTrailingSlash(path);
  const bool repeated = std::any_of(shown.begin(), shown.end(), [&](const QString& other) {
    // `shown` may hold the folder itself, even with a trailing slash; comparing whole paths first
    // keeps it from counting as its own double.
    return withoutTrailingSlash(other).compare(own, Qt::CaseInsensitive) != 0 &&
           lastFolderName(other).compare(name, Qt::CaseInsensitive) == 0;
  });
  if (!repeated) return name;
  // For "/data/Mueller/In" this is "Mueller"; "/In" has no parent, so its bare name is returned
  // even when repeated.
  const QString parent = own.section(QLatin1Char('/'), -2, -2, QString::SectionSkipEmpty);
  return parent.isEmpty() ? name : parent + QLatin1Char('/') + name;
}

}  // namespace platform
