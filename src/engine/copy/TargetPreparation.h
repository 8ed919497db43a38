// What happens to an existing file at the target of a move or copy, by the
// action's `overwrite` value:
//   0 fail (Error 20, keep flag)       3 move it into ".VandrelBackup" first
//   1 overwrite                        4 rename it to a versioned name first
//   2 overwrite unless it is newer     5 give the new file a versioned name
//     (Error 22, keep flag)           >5 nothing special (overwrite)
// An overwritten target is not deleted up front: the new file replaces it in
// one rename once it is complete, so a failed copy never costs the old file.
#pragma once

#include "platform/LocalClock.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace copyengine {

struct TargetRule {
  int overwrite = 0;
  // The time format of versioned names, with "$version" for the number.
  QString overwriteVersion;
};

struct PreparedTarget {
  QString path;  // may differ from the asked path (option 5)
  // The final rename may replace a file that exists at `path` by then.
  bool replaceExisting = false;
};

// `modified` is the new file's time (seconds since 1970); without it an older
// check (option 2) overwrites. Throws CWException with the numbered texts.
PreparedTarget prepareTarget(const TargetRule& rule, const QString& targetPath, std::optional<qint64> modified,
                             const QDateTime& localTime = platform::currentLocalDateTime());

}  // namespace copyengine
