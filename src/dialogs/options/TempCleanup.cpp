#include "dialogs/options/TempCleanup.h"

#include "app/Logs.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace dialogs {

namespace {

// Paths are compared without case: a name a list spells differently is
// kept rather than deleted.
QString pathKey(const QString& path) { return QDir::cleanPath(path).toCaseFolded(); }

constexpr int progressEvery = 100;

}  // namespace

TempCleanupResult cleanUpTemporaryFolder(const QString& tempFolder, const QStringList& pathsInUse,
                                         const std::atomic<bool>& stop,
                                         const std::function<void(const QString&)>& progress) {
  QSet<QString> inUse;
  inUse.reserve(pathsInUse.size());
  for (const QString& path : pathsInUse) inUse.insert(pathKey(path));
  TempCleanupResult result;
  const QDir base(tempFolder);
  // Links are neither followed nor counted as sub folders.
  const QFileInfoList subFolders = base.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
  for (const QFileInfo& subFolder : subFolders) {
    const QDir folder(subFolder.absoluteFilePath());
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& file : files) {
      if (stop.load()) {
        result.stopped = true;
        return result;
      }
      const QString path = file.absoluteFilePath();
      if (result.checked++ % progressEvery == 0 && progress) {
        progress(QStringLiteral("Checking file %1 (%2)").arg(result.deleted).arg(path));
      }
      if (inUse.contains(pathKey(path))) continue;
      const std::uint64_t size = std::uint64_t(file.size());
      debugLog("COptionTempPage::cleanUp deleteting %s from temp size %s date %s", path, QString::number(size),
               file.lastModified().toString(QStringLiteral("yyyy dd/MM HH:mm:ss")));
      if (QFile::remove(path)) {
        ++result.deleted;
        result.deletedBytes += size;
      } else {
        result.notDeleted << path;
      }
    }
    if (folder.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System) &&
        base.rmdir(subFolder.fileName())) {
      result.removedFolders << subFolder.absoluteFilePath();
      if (progress) progress(QStringLiteral("Removing empty folder %1").arg(subFolder.absoluteFilePath()));
    }
  }
  return result;
}

QString tempCleanupReport(const TempCleanupResult& result) {
  QString report;
  if (result.deleted > 0) {
    report = QStringLiteral("Deleted %1 files (%2 MB)").arg(result.deleted).arg(result.deletedBytes / 1'000'000);
  }
  if (!result.notDeleted.isEmpty()) {
    if (!report.isEmpty()) report += u'\n';
    report += QStringLiteral("%1 files could not be deleted:\n%2")
                  .arg(result.notDeleted.size())
                  .arg(result.notDeleted.join(u'\n'));
  }
  if (result.stopped) {
    if (!report.isEmpty()) report += u'\n';
    report += QStringLiteral("Clean up stopped");
  }
  return report.isEmpty() ? QStringLiteral("No files deleted") : report;
}

}  // namespace dialogs
