// What happens to an existing file at the target of a move or copy, by the
// action's overwrite mode (model/flow/OverwriteMode.h).
// An overwritten target is not deleted up front: the new file replaces it in
// one rename once it is complete, so a failed copy never costs the old file.
#pragma once

#include "engine/processing/FolderCleanup.h"
#include "model/flow/OverwriteMode.h"
#include "platform/LocalClock.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace copyengine {

struct TargetRule {
  OverwriteMode overwrite = OverwriteMode::fail;
  // The time format of versioned names, with "$version" for the number.
  QString overwriteVersion;
};

// The clean-up of the ".VandrelBackup" folder after a backup (overwrite mode
// 3): the backup limits (none by default), and the test that spares files in work.
struct BackupCleanUp {
  CleanupLimits limits;
  FolderCleanup::InWorkTest inWork;
};

struct PreparedTarget {
  QString path;  // may differ from the asked path (versionNew)
  // The final rename may replace a file that exists at `path` by then.
  bool replaceExisting = false;
};

// `modified` is the new file's time (seconds since 1970); without it an older
// check (overwriteOlder) overwrites. Throws CWException with the numbered texts.
PreparedTarget prepareTarget(const TargetRule& rule, const QString& targetPath, std::optional<qint64> modified,
                             const QDateTime& localTime = platform::currentLocalDateTime(),
                             const BackupCleanUp& backupCleanUp = {});

}  // namespace copyengine
