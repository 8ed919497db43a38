// Search and replace in the locations of all folders (the folder list's
// "Move folders"). A test run only reports what a real run would do; both
// give the same lines, so what the operator saw is what happens.
#pragma once

#include <QStringList>

class FlowModel;
class FolderNode;

// "host:remote folder" for an FTP folder, else the path.
QString folderDisplayPath(const FolderNode& folder);

// The first occurrence of `search` (case ignored) in each folder's location
// (the remote folder of an FTP folder, else the path) is replaced by
// `replacement` as typed. Mirror folders are left alone; a local path that
// would no longer be absolute or would lead out with ".." is refused. Returns
// one line per folder found. Call with processing stopped.
QStringList moveFolders(FlowModel& model, const QString& search, const QString& replacement, bool test);
