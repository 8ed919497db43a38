/*
 * Builds the list of job-options profiles from folders on disk. fromRegistry() works out the
 * folders, fromFolders() searches them in that order, and find() looks a title up in the result.
 * names_ and paths_ grow together, so one index serves both.
 */
#include "standins/DistillerProfiles.h"

#include "platform/IniProfile.h"

#include <QDir>
#include <QFileInfo>

namespace platform::standin {
namespace {

QString defaultValue(const IniProfile& registry, const char* key) {
  return registry.getString(QLatin1String(key), QStringLiteral("@")).left(DistillerProfiles::maxValueLength);
}

}  // namespace

DistillerProfiles DistillerProfiles::fromRegistry(const IniProfile& registry) {
  QStringList folders;
  const QString icon = defaultValue(registry, programIconKey);
  // "/opt/dist/bin/prog,1" becomes "/opt/dist/bin/Settings/": whatever follows the last slash
  // goes. A value without a slash adds no folder.
  const qsizetype slash = icon.lastIndexOf(QLatin1Char('/'));
  if (slash >= 0) folders << icon.left(slash) + QStringLiteral("/Settings/");
  for (const char* key : {pdfSettingsKey, distillerSettingsKey}) {
    const QString folder = defaultValue(registry, key);
    // An empty path must not get through: QDir would take it for the current directory.
    if (!folder.isEmpty()) folders << folder;
  }
  return fromFolders(folders);
}

DistillerProfiles DistillerProfiles::fromFolders(const QStringList& folders) {
  DistillerProfiles list;
  for (const QString& folder : folders) {
    // A folder registered without its closing separator is still searched
    // (not the files beside it that begin with its name).
    const QDir dir(folder);
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.joboptions")}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : files) {
      const QString title = file.completeBaseName();
      // Titles stay unique regardless of case, so the backward search in find() has at most one
      // match.
      if (list.names_.contains(title, Qt::CaseInsensitive)) continue;
      list.names_ << title;
      list.paths_ << file.absoluteFilePath();
    }
  }
  return list;
}

int DistillerProfiles::find(const QString& name, QString* path) const {
  for (qsizetype i = names_.size() - 1; i >= 0; --i) {
    if (names_.at(i).compare(name, Qt::CaseInsensitive) != 0) continue;
    if (path) *path = paths_.at(i);
    return int(i);
  }
  if (path) path->clear();
  return -1;
}

}  // namespace platform::standin
