/*
 * Replaces a text in the locations of all folders and reports a line for each folder found. Test
 * and real runs share one path and differ only in whether storeLocation is called.
 */
#include "model/flow/MoveFolders.h"

#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/LocalPathRule.h"
#include "platform/Paths.h"

#include <mutex>

QString folderDisplayPath(const FolderNode& folder) {
  if (!folder.isFtp()) return folder.path();
  return QStringLiteral("%1:%2").arg(folder.settings.ftphostname, folder.settings.ftpfolder);
}

namespace {

void storeLocation(FolderNode& folder, const QString& moved) {
  const QString before = folder.path();
  // A description equal to the old path follows the move; any other text stays.
  if (folder.settings.description == before) folder.settings.description = moved;
  if (folder.isFtp()) {
    folder.settings.ftpfolder = moved;
    folder.updateSeparator();
  } else {
    folder.name = moved;
  }
  std::lock_guard lock(folder.rootSubFolder.lock());
  folder.rootSubFolder.renewDisplayText();
}

}  // namespace

QStringList moveFolders(FlowModel& model, const QString& search, const QString& replacement, bool test) {
  const QString wanted = search.toLower();
  QStringList lines;
  std::lock_guard lock(model.foldersLock);
  for (const auto& folder : model.folders()) {
    const QString location = folder->path();
    const qsizetype at = location.toLower().indexOf(wanted);
    if (at < 0) continue;
    const QString shown = folderDisplayPath(*folder);
    if (folder->settings.mirror != mirrorOff) {
      lines << QStringLiteral("%1 is mirror folder and cannot be moved with this function").arg(shown);
      continue;
    }
    // Found without case, replaced in the original spelling: "/jobs" to "/work" turns
    // "/data/Jobs/in/" into "/data/work/in/". Only the first occurrence changes.
    QString moved = QString(location).replace(at, wanted.size(), replacement);
    // The path rule is for local paths; a remote folder is taken as it comes out.
    if (!folder->isFtp()) {
      moved = platform::withTrailingSeparator(moved);
      if (const QString problem = localPathProblem(moved); !problem.isEmpty()) {
        lines << QStringLiteral("%1 cannot be moved to %2: the path %3").arg(shown, moved, problem);
        continue;
      }
    }
    lines << (folder->isFtp() ? QStringLiteral("%1 folder renamed from %2 to %3").arg(shown, location, moved)
                              : QStringLiteral("%1 moved to %2").arg(shown, moved));
    // A refused folder never gets here, so it keeps its location while the others move.
    if (!test) storeLocation(*folder, moved);
  }
  return lines;
}
