// The folder databases of a model's mirror folders (model/scan/FolderDatabase.h
// keeps the files' format): which folders they hold, taken from the model's
// folder list under its lock.
#pragma once

#include "model/scan/FolderDatabase.h"

#include <QString>

#include <functional>
#include <vector>

class CSave;
class FlowModel;

// The used mirror folders with the numbers the settings writer gives them;
// on the thread that edits the model (their use is its to change).
std::vector<NumberedFolder> mirrorFoldersInUse(FlowModel& model);

// Writes the archive files of the changed sub folders and subfolders.dat;
// with `closing`, also one "<n>.files.dat" per mirror folder. The folder
// numbers are those the settings writer gives (used folders counted from 1).
// `writer` is the model's data-file writer (held for the whole save).
// False when a file could not be written (the next save tries again).
bool saveFolderDatabases(FlowModel& model, CSave& writer, const FolderDatabasePaths& paths, bool closing);

// Rebuilds the sub folder trees of the mirror folders from subfolders.dat,
// then fills them from "<n>.files.dat" or, when there is none, from the
// archive files. `status` gets the progress texts of the splash screen.
void loadFolderDatabases(FlowModel& model, CSave& reader, const FolderDatabasePaths& paths,
                         const std::function<void(const QString&)>& status = {});

// The trees an older settings file brought with it (model/settings/SubFolderXml.h)
// in place of subfolders.dat: the archive files they name, which lay in the DB
// files folder itself, move into "Mirror files" and fill the trees; then the
// rename links are resolved.
void loadSettingsSubFolders(FlowModel& model, CSave& reader, const FolderDatabasePaths& paths);
