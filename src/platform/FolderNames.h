// The short name a folder is shown by (a diagram's box, the monitor's
// Folder column): its last name, with its parent's before it when another
// folder shown beside it has the same last name ("Mueller Druck/In").
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The last name of `path`; `path` itself when it has none ("/").
QString lastFolderName(const QString& path);

// `path`'s last name, or "parent/name" when another of `shown` (a
// different folder) ends in the same name, compared as the file system
// of Windows shares does: without case.
QString distinctFolderName(const QString& path, const QStringList& shown);

}  // namespace platform
