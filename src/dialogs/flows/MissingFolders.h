// Folders the configuration needs and the disk lacks: made on the operator's
// word, by the error list's Create Folders and by a sheet's OK.
#pragma once

#include <QString>

namespace dialogs {

class Prompts;

// Makes `path` with every missing parent; 0 or the errno of the step that failed.
int makeFolders(const QString& path);
// For a local folder that does not exist: asks whether to create it and
// does; a failure is said in a message. False only when it was to be made and
// could not be.
bool offerToCreateFolder(const QString& path, Prompts& prompts);

}  // namespace dialogs
