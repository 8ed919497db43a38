/*
 * Applies the overwrite rule to a target path before the copy: it refuses, moves the existing file
 * aside, or picks another path for the new one. prepareTarget looks at the path once and returns
 * where to write and whether the final rename may replace a file there. That flag covers the time
 * until the rename, when another file can still appear at the path. Existing files are moved with
 * renameNoReplace, and a failed move throws, so the caller gets no path to write to.
 */
#include "engine/copy/TargetPreparation.h"

#include "app/CWException.h"
#include "engine/copy/CopyErrors.h"
#include "engine/copy/TargetNames.h"
#include "io/AsideFile.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace copyengine {

namespace {


// lstat looks at the entry itself, so a dangling link also counts as a taken name.
bool pathExists(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// The first versioned name that is free; with no "$version" in the pattern
// the one candidate there is.
QString versionCandidate(const TargetRule& rule, const QString& targetPath, const QDateTime& localTime) {
  const QFileInfo info(targetPath);
  // Without "$version" each round would build the same name, so the loop must return its first
  // candidate even when that is taken.
  const bool numbered = rule.overwriteVersion.contains(QStringLiteral("$version"));
  for (int version = 1;; ++version) {
    // For "a.txt" and the pattern "_$version" the candidates are "a_001.txt", "a_002.txt" and so
    // on.
    const QString name = insertBeforeExtension(info.fileName(), versionText(rule.overwriteVersion, version, localTime));
    const QString candidate = targetPathIn(info.path(), name);
    if (!numbered || !pathExists(candidate)) return candidate;
    if (version == 999'999) throwW("Error: no free version name for %s", targetPath);
  }
}

void backUpExisting(const QString& targetPath, const QDateTime& localTime, const BackupCleanUp& backupCleanUp) {
  const QFileInfo info(targetPath);
  const QString backupFolder = platform::joinPath(info.path(), QStringLiteral(".VandrelBackup"));
  if (!QFileInfo(backupFolder).isDir() && !QDir().mkdir(backupFolder)) {
    writelog("Could not create folder %s", backupFolder);
    throwW("Could not create folder %s", backupFolder);
  }
  // The stamp counts whole seconds, so two backups of the same name within one second get the same
  // path; the rename below must not replace the earlier one.
  const QString backupPath = platform::joinPath(backupFolder, timeStampedName(info.fileName(), localTime));
  if (!io::renameNoReplace(targetPath, backupPath)) {
    throwW("Error : Could not move existing file (%s) to backup folder (%s) %s", targetPath, backupFolder,
           platform::systemErrorText(errno));
  }
  // The backup names carry their time: the clean-up reads it from them.
  CleanupRecord record;
  record.limits = backupCleanUp.limits;
  FolderCleanup cleanup(record, false, true);
  if (backupCleanUp.inWork) cleanup.setInWorkTest(backupCleanUp.inWork);
  // Runs after the rename, so the backup just made is already in the folder when the limits are
  // applied.
  cleanup.cleanUpFolder(backupFolder);
}

}  // namespace

PreparedTarget prepareTarget(const TargetRule& rule, const QString& targetPath, std::optional<qint64> modified,
                             const QDateTime& localTime, const BackupCleanUp& backupCleanUp) {
  PreparedTarget prepared{targetPath, false};
  // Whether a file is there changes nothing for these: the rename replaces it.
  if (rule.overwrite == OverwriteMode::overwrite) {
    prepared.replaceExisting = true;
    return prepared;
  }
  struct stat st {};
  // Any lstat failure ends here, not just a missing file. The path comes back unchanged, so a
  // versioning rule adds no version to a name that is not in use.
  if (::lstat(QFile::encodeName(targetPath).constData(), &st) != 0) {
    // Overwriting an older one still does when a file shows up meanwhile.
    prepared.replaceExisting = rule.overwrite == OverwriteMode::overwriteOlder;
    return prepared;
  }
  switch (rule.overwrite) {
    case OverwriteMode::fail: {
      CWException e(QStringLiteral("Error 20: Could not write file because target file exist and overwrite is false"),
                    copyTargetExists);
      e.setFailNow().setPath(targetPath);
      debugLog("throwFW %s", e.message());
      throw e;
    }
    case OverwriteMode::overwriteOlder:
      // Whole seconds are compared and a tie replaces: a target at 1000.9 s counts as 1000 and
      // gives way to a file of time 1000. Without a known time the target is replaced unchecked.
      if (modified && static_cast<qint64>(st.st_mtim.tv_sec) > *modified) {
        CWException e(QStringLiteral("Error 22: Target file exists and is newer than current file and overwrite "
                                     "option is overwrite older"),
                      copyTargetNewer);
        e.setFailNow().setPath(targetPath);
        debugLog("throwFW %s", e.message());
        throw e;
      }
      prepared.replaceExisting = true;
      break;
    case OverwriteMode::backUp:
      // The old file leaves the path and `replaceExisting` stays false, so a file that turns up
      // there meanwhile is not overwritten.
      backUpExisting(targetPath, localTime, backupCleanUp);
      break;
    case OverwriteMode::versionExisting: {
      // Here the existing file takes the version name and the new one gets the plain path;
      // versionNew does the reverse and leaves the existing file where it is.
      const QString candidate = versionCandidate(rule, targetPath, localTime);
      if (!io::renameNoReplace(targetPath, candidate)) {
        throwFileError(targetPath, "Error: rename %s to %s, %s", targetPath, candidate, platform::systemErrorText(errno));
      }
      break;
    }
    case OverwriteMode::versionNew:
      prepared.path = versionCandidate(rule, targetPath, localTime);
      // A pattern without "$version" has one name per time unit: that version is replaced.
      prepared.replaceExisting = true;
      break;
    case OverwriteMode::overwrite:  // answered above
      prepared.replaceExisting = true;
      break;
  }
  return prepared;
}

}  // namespace copyengine
