/*
 * Deletes unused files from the first-level sub folders of a temporary folder and turns the
 * outcome into a message. The paths in use are first put into sets, then each sub folder's files
 * are checked against them, and last the waiting paths not met on the way are looked up on disk.
 * Counts and failures gather in one result, which the report function reads without touching the
 * disk again.
 */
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

// Counted from the first file: the 1st, 101st and 201st are reported.
constexpr int progressEvery = 100;
// More missing waiting files than this are named only in the log.
constexpr int missingNamedAtMost = 20;

}  // namespace

TempCleanupResult cleanUpTemporaryFolder(const QString& tempFolder, const TemporaryPathsInUse& pathsInUse,
                                         const std::atomic<bool>& stop,
                                         const std::function<void(const QString&)>& progress) {
  // `inUse` ends up holding the waiting and the active keys and decides what is kept. `waiting`
  // stays separate because only those files are checked for being missing.
  QSet<QString> inUse, waiting, seen;
  inUse.reserve(pathsInUse.waiting.size() + pathsInUse.active.size());
  for (const QString& path : pathsInUse.waiting) waiting.insert(pathKey(path));
  for (const QString& path : pathsInUse.active) inUse.insert(pathKey(path));
  inUse.unite(waiting);
  TempCleanupResult result;
  const QDir base(tempFolder);
  // Links are neither followed nor counted as sub folders.
  const QFileInfoList subFolders = base.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
  for (const QFileInfo& subFolder : subFolders) {
    const QDir folder(subFolder.absoluteFilePath());
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& file : files) {
      // A stop keeps the counts reached so far but skips the search for missing files, since
      // `seen` is still incomplete.
      if (stop.load()) {
        result.stopped = true;
        return result;
      }
      const QString path = file.absoluteFilePath();
      if (result.checked++ % progressEvery == 0 && progress) {
        progress(QStringLiteral("Checking file %1 (%2)").arg(result.deleted).arg(path));
      }
      const QString key = pathKey(path);
      // Must stand before the `continue` below, which skips every waiting file.
      if (waiting.contains(key)) seen.insert(key);
      if (inUse.contains(key)) continue;
      // Read before the removal, while the file still exists; it is added to the total only if the
      // removal succeeds.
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
    // Hidden and system entries count as content, so a folder with a kept file, a file that would
    // not go or a deeper folder stays. A folder that was empty from the start is removed too.
    if (folder.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System) &&
        base.rmdir(subFolder.fileName())) {
      result.removedFolders << subFolder.absoluteFilePath();
      if (progress) progress(QStringLiteral("Removing empty folder %1").arg(subFolder.absoluteFilePath()));
    }
  }
  // Only the first level is scanned: a waiting file kept elsewhere in the
  // folder is not missing.
  for (const QString& path : pathsInUse.waiting) {
    // The disk is asked only about paths the scan did not meet. The list is walked rather than the
    // set, so names keep their spelling and a path listed twice is named twice.
    if (!seen.contains(pathKey(path)) && !QFileInfo::exists(path)) result.missingWaiting << path;
  }
  // 20 missing files are still named in the report; from 21 on the names go to the log and the
  // report gives the number.
  if (result.missingWaiting.size() > missingNamedAtMost) {
    for (const QString& path : result.missingWaiting) writelog("Waiting file missing from Vandrel temporary folder: %s", path);
  }
  return result;
}

namespace {

QString missingWaitingReport(const QStringList& missing) {
  if (missing.size() > missingNamedAtMost) {
    return QStringLiteral("%1 waiting files not found in Vandrel temporary folder, check Vandrel.log for filenames")
        .arg(missing.size());
  }
  return QStringLiteral("%1 waiting files missing from Vandrel temporary folder:\n%2").arg(missing.size()).arg(missing.join(QStringLiteral(", ")));
}

}  // namespace

QString tempCleanupReport(const TempCleanupResult& result) {
  QString report;
  if (result.deleted > 0) {
    // A megabyte is 1,000,000 bytes here and the division rounds down: 2,500,000 bytes show as 2
    // MB, 999,999 as 0 MB.
    report = QStringLiteral("Deleted %1 files (%2 MB)").arg(result.deleted).arg(result.deletedBytes / 1'000'000);
  }
  if (!result.notDeleted.isEmpty()) {
    if (!report.isEmpty()) report += u'\n';
    report += QStringLiteral("%1 files could not be deleted:\n%2")
                  .arg(result.notDeleted.size())
                  .arg(result.notDeleted.join(u'\n'));
  }
  if (!result.stopped && !result.missingWaiting.isEmpty()) {
    if (!report.isEmpty()) report += u'\n';
    report += missingWaitingReport(result.missingWaiting);
  }
  if (result.stopped) {
    if (!report.isEmpty()) report += u'\n';
    report += QStringLiteral("Clean up stopped");
  }
  // Removed folders add nothing to the report, so a run that only removed empty folders also ends
  // here.
  return report.isEmpty() ? QStringLiteral("No files deleted") : report;
}

}  // namespace dialogs
