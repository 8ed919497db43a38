// What a flow file reaches beyond the program's own folders: the programs
// its actions run (with their arguments), the scripts they run, and every
// style sheet, file and folder it names outside the program's folders. An
// import shows them to the operator and brings such a flow in stopped, so
// that nothing of it runs before someone has looked.
#pragma once

#include <QString>
#include <QStringList>

struct _xmlNode;

// One line per program, script and outside path that the `action` elements
// below `root` name ("program /bin/sh -c ..." and the like), in element order.
QStringList actionReach(_xmlNode* root, const QStringList& programFolders);

// True when `path` (a folder or file) is one of `programFolders` or lies inside one.
bool insideProgramFolders(const QString& path, const QStringList& programFolders);
