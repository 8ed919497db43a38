// The operator's checks of the waiting files: older files of the same item
// in one folder (the folder dialog's Check button), and the temporary files
// and backup copies against the list (the options' check of the backup
// folder). The folder dialog asks its question through a callback; the
// backup check runs on a worker and leaves its question to the page.
#include "model/quorvane/WaitFiles.h"

#include "app/Logs.h"
#include "platform/Format.h"
#include "platform/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <map>

namespace {

// Limits the pairs listed in the question; the log still gets every pair.
constexpr int shownDuplicates = 30;
// In characters, and tested before a problem is appended, so the report can run over by the length
// of one problem.
constexpr qsizetype reportLimit = 1000;

QString longTime(std::uint64_t seconds) {
  return QDateTime::fromSecsSinceEpoch(qint64(seconds)).toString(QStringLiteral("dddd, MMMM dd, yyyy HH:mm:ss"));
}

// Removes the empty folders below `root` (deepest first); a folder that is
// not empty stays.
void removeEmptyFolders(const QString& root) {
  // The folders are collected first so that removing them does not disturb the running iterator. A
  // subfolder's path is longer than its parent's, so sorting by length puts root/a/b before
  // root/a, and a parent left empty by that can go too.
  QStringList folders;
  for (QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories); it.hasNext();) {
    folders << it.next();
  }
  std::sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
  for (const QString& folder : folders) QDir().rmdir(folder);
}

}  // namespace

// Returns the number of older entries found, whether or not they were deleted. The pairs are
// gathered under the list lock, but the question is asked without it, so the list stays usable
// meanwhile. The deleting work refers to the local `pairs`, so `runDeleting` has to be done with
// it before it returns.
int waitFilesType::checkDuplicates(const FolderNode& folder, bool processingRuns, const DuplicatesQuestion& ask,
                                   const DuplicatesDeleting& runDeleting) {
  struct Pair {
    WaitFile* older;
    WaitFile* newer;
  };
  std::vector<Pair> pairs;
  QStringList lines;
  const QString path = platform::withTrailingSeparator(folder.path());
  {
    std::lock_guard lock(mutex_);
    // The newest entry of each item of the folder replaces the others.
    std::map<std::pair<QString, QString>, WaitFile*> newest;
    for (const auto& entry : entries_) {
      if (entry->folder.compare(path, Qt::CaseInsensitive) != 0) continue;
      WaitFile*& kept = newest[{entry->itemCode.toLower(), entry->projectCode.toLower()}];
      // The comparison is strict, so of entries with equal times the first in list order is kept.
      // With times 100, 200 and 200 the second entry is kept, and the first and third are paired
      // with it as older.
      if (kept == nullptr || entry->time > kept->time) kept = entry.get();
    }
    for (const auto& entry : entries_) {
      if (entry->folder.compare(path, Qt::CaseInsensitive) != 0) continue;
      WaitFile* kept = newest[{entry->itemCode.toLower(), entry->projectCode.toLower()}];
      if (kept != entry.get()) pairs.push_back({entry.get(), kept});
    }
    for (const Pair& pair : pairs) {
      const QString line = platform::formatText("itemcode %s projectcode %s old file %s (%s) newer file %s (%s)",
                                                pair.older->itemCode, pair.older->projectCode, pair.older->name,
                                                longTime(pair.older->time), pair.newer->name, longTime(pair.newer->time));
      writelog("Check multiple files : %s path to old file in temporary folder %s", line, pair.older->tempPath);
      if (lines.size() < shownDuplicates) lines << line;
    }
  }
  if (pairs.empty()) return 0;
  const int count = int(pairs.size());
  if (count > shownDuplicates) writelog("%i files in %s has same itemcode and projectcode", count, path);
  QString message = platform::formatText(
      "%i files have a newer file in this folder with the same itemcode and projectcode, %s\n", count,
      processingRuns ? QStringLiteral("Please disconnect and press check to be able to delete files")
                     : QStringLiteral("Delete affected files from wait list?"));
  if (count > shownDuplicates) message += QStringLiteral("see the affected files in Vandrel.log\n");
  message += lines.join(QLatin1Char('\n'));
  // While processing runs the operator still gets the message, but the answer is not used and
  // nothing is deleted.
  if (!ask(message, !processingRuns) || processingRuns) return count;
  runDeleting(count, [this, &pairs](const std::stop_token& stop) {
    for (const Pair& pair : pairs) {
      if (stop.stop_requested()) return;
      {
        // The list may have changed while the operator read the question.
        std::lock_guard lock(mutex_);
        if (std::none_of(entries_.begin(), entries_.end(),
                         [&pair](const std::unique_ptr<WaitFile>& entry) { return entry.get() == pair.older; })) {
          continue;
        }
      }
      QFile::remove(pair.older->tempPath);
      pair.older->deleteBackUpFile();
      // Has to come last: once the entry is among the removed ones, purgeRemoved may free it.
      remove(pair.older);
    }
  });
  return count;
}

// Compares each entry with its temporary file and, if asked, with its backup copy. A missing or
// wrongly sized temporary file costs the entry its place in the list; a bad backup just clears
// `backedUp`. Backup files that no entry claimed are returned as strays, which finishBackupCheck
// deletes.
waitFilesType::BackupCheck waitFilesType::checkBackupFolder(bool backupWaitFiles, const std::stop_token& stop) {
  BackupCheck result;
  const WaitFilesSettings current = settings();
  const QString filesFolder = platform::joinPath(current.backupFolder, QStringLiteral("files"));
  bool checkBackups = backupWaitFiles;
  if (checkBackups && (current.backupFolder.isEmpty() || !QFileInfo(current.backupFolder).isDir())) {
    result.report = QStringLiteral("Could not access backup folder so backup folder is not checked\n");
    checkBackups = false;
  }
  std::map<QString, qint64> listed;  // the files of the backup folder and their sizes
  if (checkBackups) {
    for (QDirIterator it(filesFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext() && !stop.stop_requested();) {
      const QFileInfo file(it.next());
      listed[file.filePath()] = file.size();
    }
  }
  // Every entry is checked, also after one was removed.
  for (WaitFile* entry : entries()) {
    // Returning here leaves `strays` empty. `listed` still holds the backups of entries not yet
    // compared, and these must not be offered for deletion.
    if (stop.stop_requested()) return result;
    QString problem;
    const QFileInfo temp(entry->tempPath);
    const bool tempMissing = !temp.isFile();
    if (tempMissing) {
      problem = platform::formatText("%s%s temp file %s not found\n", entry->folder, entry->name, entry->tempPath);
    } else if (temp.size() != entry->size) {
      problem = platform::formatText("%s%s temp file %s found but it has wrong size %llu expected size %llu\n",
                                     entry->folder, entry->name, entry->tempPath, qulonglong(temp.size()),
                                     qulonglong(entry->size));
    }
    std::lock_guard lock(mutex_);
    if (!problem.isEmpty()) {
      // The backup copy of an entry removed here is not taken out of `listed`, so it comes back as
      // a stray.
      remove(entry);
    } else if (checkBackups) {
      // Found by plain path comparison, which works because both paths are built from the same
      // backup folder and its "files" subfolder.
      const QString backup = entry->getBackupPath();
      const auto found = listed.find(backup);
      if (found == listed.end()) {
        if (entry->backedUp) problem = platform::formatText("%s%s backup file %s not found\n", entry->folder, entry->name, backup);
        entry->backedUp = false;
      } else if (found->second == entry->size) {
        // A claimed file is no stray. The match does not set `backedUp`, so an entry whose flag
        // was off is still counted as without backup.
        listed.erase(found);
      } else {
        // A copy of the wrong size stays in `listed` and becomes a stray. With the flag cleared,
        // backUpAll will copy the file again.
        problem = platform::formatText("%s%s backup file %s found but it has wrong size %llu expected size %llu\n",
                                       entry->folder, entry->name, backup, qulonglong(found->second),
                                       qulonglong(entry->size));
        entry->backedUp = false;
      }
    }
    if (!entry->backedUp) ++result.withoutBackup;
    if (problem.isEmpty()) continue;
    ++result.errors;
    if (result.report.size() < reportLimit) result.report += problem;
    writelog("Error checking file waiting for statuscode %s%s path to Vandrel temporary folder %s%s error : %s",
             entry->folder, entry->name, entry->tempPath,
             checkBackups ? platform::formatText(" backup file : %s", entry->getBackupPath()) : QString(), problem);
  }
  for (const auto& stray : listed) result.strays.push_back(stray.first);
  return result;
}

void waitFilesType::finishBackupCheck(const std::vector<QString>& strays, const std::stop_token& stop) {
  for (auto it = strays.rbegin(); it != strays.rend() && !stop.stop_requested(); ++it) {
    QFile stray(*it);
    if (stray.remove()) {
      writelog("Deleted %s during manual clean up of backup folder", *it);
    } else {
      writelog("Error deleting file from backup folder during clean up %s: %s", *it, stray.errorString());
    }
  }
  // Runs even after a stop, since the files deleted so far may have left empty folders.
  if (!strays.empty()) removeEmptyFolders(platform::joinPath(settings().backupFolder, QStringLiteral("files")));
}
