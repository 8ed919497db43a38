// Names the copy engine gives to files in target folders: backup names of
// replaced files, versioned names, unique names in fail and temporary folders,
// and the one gate through which an outside name becomes a target path.
#pragma once

#include "platform/LocalClock.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace copyengine {

// `text` inserted before the last '.' of `name`, or appended when it has none.
QString insertBeforeExtension(const QString& name, const QString& text);

// The backup name of a replaced file: ".yyMMdd_hhmmss" of the local time
// (year minus 2000) before the last '.', or before the last character when the
// name has no '.'.
QString timeStampedName(const QString& name, const QDateTime& localTime = platform::currentLocalDateTime());
// Reads the time back out of a backup name (for the clean-up of backup folders).
bool parseTimeStampedName(const QString& name, QDateTime& localTime);

// The version text of `pattern`: the local time formatted like strftime, then
// "$version" replaced by the three-digit version number.
QString versionText(const QString& pattern, int version, const QDateTime& localTime);

// A name that does not exist in `folder` yet: "name.N.ext" with the number,
// and while that is taken, the name with the local time ("hhmmssmmm") before
// its extension. Returns the full path.
QString makeUniqueName(const QString& folder, const QString& name, std::uint16_t number);

// The target path of `name` in `folder`. Names come from outside (file names,
// item codes, rename rules): anything but a plain name (separators, "." or
// "..", NUL) is refused with a CWException, so no name reaches past the folder.
QString targetPathIn(const QString& folder, const QString& name);

}  // namespace copyengine
