// What the import types share: copying or moving a file that lies on disc
// into a folder with the action's overwrite rule, and the test that a path
// from outside input lies inside the folders configured for it.
#pragma once

#include <QString>

#include <vector>

class ActionNodeBase;
class FolderNode;

namespace actions {

// Copies (or moves) `source` into `folder` under `name` (a plain name:
// anything else is refused) with the action's overwrite rule; written aside
// and renamed into place. Throws the copy engine's CWException.
void deliverImported(const ActionNodeBase& action, const QString& source, const QString& folder, const QString& name,
                     bool move);

// True when `path`, with its symbolic links and "." and ".." resolved, lies
// inside one of `folders` (local folders only).
bool liesInside(const QString& path, const std::vector<const FolderNode*>& folders);

}  // namespace actions
