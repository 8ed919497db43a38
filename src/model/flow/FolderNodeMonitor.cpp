// Monitor files of need-file links and the folder monitoring check.
#include "model/flow/FolderNode.h"

#include "app/Logs.h"
#include "model/flow/AtlRegex.h"
#include "model/flow/VirtualAction.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>

#include <deque>

namespace {

// Cuts at the last dot only: "scan.tar.gz" becomes "scan.tar", and a name without a dot stays
// whole. Both monitor file methods compare names cut this way, so "order.tif" and "order.pdf"
// count as one file.
QString withoutExtension(const QString& fileName) {
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  return dot == -1 ? fileName : fileName.left(dot);
}

constexpr int monitorErrorType = 5;

}  // namespace

// Starts the wait for a file afresh: the new record has a new tick and no link marked as seen,
// whatever an earlier record of that name had reached.
void FolderNode::replaceMonitorFile(const QString& fileFolder, const QString& fileName) {
  monitorFile record;
  record.name = withoutExtension(fileName);
  record.tick = platform::tickCount();
  const auto same = [&](const monitorFile& m) { return m.name.compare(record.name, Qt::CaseInsensitive) == 0; };
  std::lock_guard lock(monitorLock_);
  if (std::find_if(monitorFiles.begin(), monitorFiles.end(), same) != monitorFiles.end()) {
    debugLog("%s%s replacing file in monitorfiles %s", fileFolder, fileName, name);
    // Dropping every record of the name, in any letter case, keeps one record per name;
    // removeMonitorFile stops at the first match and relies on that.
    std::erase_if(monitorFiles, same);
  }
  monitorFiles.push_back(std::move(record));
}

// Runs on the folder a file has arrived in and looks for the record in the folders that link here,
// last source first. Only the first source holding a match is updated. The result is true as soon
// as a record is found, even when it stays because another link still waits.
bool FolderNode::removeMonitorFile(const QString& fileFolder, const QString& fileName) {
  const QString baseName = withoutExtension(fileName);
  for (int s = int(virtualSources.size()) - 1; s >= 0; --s) {
    FolderNode& source = *virtualSources[std::size_t(s)];
    std::lock_guard lock(source.monitorLock_);
    auto record = std::find_if(source.monitorFiles.begin(), source.monitorFiles.end(), [&](const monitorFile& m) {
      return m.name.compare(baseName, Qt::CaseInsensitive) == 0;
    });
    if (record == source.monitorFiles.end()) continue;
    debugLog("removeMonitorFile %s%s found match in folder  %s %s folder# %i", fileFolder, fileName, record->name,
             source.name, s);
    const auto& links = source.virtualActions();
    // Mark i belongs to link i, so the order of the links must not change while records exist. The
    // second bound keeps the index inside the fixed array of marks. Several links leading to this
    // folder are marked together.
    for (std::size_t i = 0; i < links.size() && i < record->seen.size(); ++i) {
      if (links[i]->destination == this) record->seen[i] = true;
    }
    // The link count stands for "nothing missing". With three links, where 0 and 2 need the file,
    // the arrival at 0 leaves unmarked at 2 and the record stays; the arrival at 2 leaves it at 3
    // and the record goes.
    std::size_t unmarked = links.size();
    for (std::size_t i = 0; i < links.size() && i < record->seen.size(); ++i) {
      if (links[i]->needfile && !record->seen[i]) {
        unmarked = i;
        break;
      }
    }
    if (unmarked == links.size()) {
      debugLog("removeMonitorFile removing file %s%s found match in folder  %s %s folder# %i", fileFolder, fileName,
               record->name, source.name, s);
      source.monitorFiles.erase(record);
    } else {
      const virtualAction& waiting = *links[unmarked];
      debugLog("removeMonitorFile not removing file because a virtual action  (%i %s folder %s) still needed a file "
               "%s%s found match in folder  %s %s folder# %i",
               int(unmarked), waiting.name, waiting.destination ? waiting.destination->name : QString(), fileFolder,
               fileName, record->name, source.name, s);
    }
    return true;
  }
  return false;
}

// Adds up the results of two independent checks: files lying too long in the folder, and monitor
// files overdue at their destinations. With inUse at 1 or below it leaves the error and the shown
// count as they are.
int FolderNode::checkMonitorAlertFiles() {
  if (inUse <= 1) return 0;
  int problems = 0;
  if (settings.monitor) {
    const std::optional<QString> translated = translateAtlRegex(monitorPattern);
    const QRegularExpression pattern(translated.value_or(QString()), QRegularExpression::CaseInsensitiveOption);
    // A failed translation yields an empty pattern, which is valid in itself, so both conditions
    // are tested. The early return also skips the clear at the end, which would wipe the error
    // just set.
    if (!translated || !pattern.isValid()) {
      setFolderError(platform::formatText("Monitor alert files : folder not monitored, Regular Expression error %lu",
                                          1u),
                     monitorErrorType);
      return problems;
    }
    // The setting is in minutes: 15 puts the limit 900 seconds back, and a file changed at or
    // after that moment is not counted. Widening before the multiplication avoids an int overflow.
    const QDateTime oldest = QDateTime::currentDateTime().addSecs(-qint64(settings.monitortime) * 60);
    const QDir top(name);
    QString subFolders;
    // The queue replaces recursion: directories are read level by level, starting with the folder
    // itself.
    std::deque<QString> pending{name};
    while (!pending.empty()) {
      const QDir dir(pending.front());
      pending.pop_front();
      bool namedHere = false;
      for (const QFileInfo& file : dir.entryInfoList(QDir::Files)) {
        if (!pattern.match(file.fileName()).hasMatch() || file.lastModified() >= oldest) continue;
        ++problems;
        // Each sub folder is named once, however many old files it holds; the top folder is
        // counted but not named.
        if (!namedHere && dir.absolutePath() != top.absolutePath()) {
          subFolders += top.relativeFilePath(dir.absolutePath()) + QStringLiteral(", ");
        }
        namedHere = true;
      }
      if (settings.monitorrecursive) {
        // Without NoDotAndDotDot the walk would climb to the parent and never end.
        for (const QFileInfo& sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
          pending.push_back(sub.absoluteFilePath());
        }
      }
    }
    if (problems > 0) {
      if (!subFolders.isEmpty()) subFolders = QStringLiteral("Subfolder : ") + subFolders.chopped(2);
      setFolderError(platform::formatText("Monitor alert files were not removed properly from folder %s", subFolders),
                     monitorErrorType);
    }
  }
  if (settings.monitortarget) {
    const std::uint64_t limit = std::uint64_t(settings.monitortargettime) * 60'000;
    const std::uint64_t now = platform::tickCount();
    int overdue = 0;
    {
      // The lock covers only the count. It is a leaf lock, so the error is raised after its
      // release.
      std::lock_guard lock(monitorLock_);
      for (const monitorFile& file : monitorFiles) {
        if (now - file.tick > limit) ++overdue;
      }
    }
    // The message of the first check has precedence, but the overdue files still enter the count.
    if (overdue > 0 && problems == 0) {
      setFolderError(QStringLiteral("Monitor error : New file did not appear in designated folder"), monitorErrorType);
    }
    problems += overdue;
  }
  if (problems > 0) {
    filesShown = problems;
  } else {
    filesShown = 0;
    clearFolderError();
  }
  return problems;
}
