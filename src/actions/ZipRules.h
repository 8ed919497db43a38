// What a Convert action of the zip type needs, as the configuration check
// words it: a zip name that names a file, and with "Zip folders" a source
// folder that leaves its files, reads recursively and reads hidden files.
// The check and the action sheet's OK (and the zip dialog's) use these rules.
#pragma once

#include <QStringList>

struct FolderSettings;

namespace actions {

// The fault of the zip name alone; empty when it is usable.
QString zipNameFault(const QString& zipName);
// The faults of "Zip folders" with the settings of the source folder.
QStringList zipFolderFaults(bool zipFolders, const FolderSettings& source);

}  // namespace actions
