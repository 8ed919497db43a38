// Path helpers. Paths are POSIX everywhere inside the program; Windows path
// text that arrives in old files is converted once, at the edge, by
// fromWindowsPath().
#pragma once

#include <QString>

namespace platform {

// a + "/" + b, with exactly one separator between them.
QString joinPath(const QString& a, const QString& b);
// The folder with a final "/"; an empty path stays empty (it names no folder, not the root).
QString withTrailingSeparator(const QString& path);
QString withoutTrailingSeparator(const QString& path);

// True when both paths (or their nearest existing parents) lie on one file
// system, so that a rename moves the file without copying.
bool sameVolume(const QString& a, const QString& b);

// Backslashes become slashes; a drive letter ("c:") is dropped.
QString fromWindowsPath(const QString& path);

// True when `name` is a plain file name: no separator, not "." or "..", not empty.
bool isPlainFileName(const QString& name);

// The instance folder holding Vandrel.XML, Vandrel.ini, logs and data files:
// $VANDREL_HOME when set, else defaultProgramFolder() of the user's home and
// $XDG_DATA_HOME. Created when missing.
QString programFolder();

// "vandrel" in the user's data folder: `xdgDataHome` when it is an absolute
// path (the XDG rule ignores a relative one), else <home>/.local/share.
QString defaultProgramFolder(const QString& home, const QString& xdgDataHome);

// Creates the folder and its parents; true when it exists afterwards.
bool ensureFolder(const QString& path);

}  // namespace platform
