// The program's own hidden temporary files (io::AsideFile's name form, made
// beside a target while it is written and renamed into place when it is
// whole) that a run stopped by a kill left behind. Such a file is stale when
// its last write is older than this process's start: no writer of this
// process can hold it. Files of any other name are never touched.
#pragma once

#include <QString>
#include <QStringList>

// True for the names the program's writers give their temporary files.
bool isOwnTemporaryName(const QString& fileName);
// True when `path` is such a file and was last written before `processStartMs`.
bool isStaleTemporaryFile(const QString& path, qint64 processStartMs);
// Start-up: removes the stale temporary files directly in each folder (the
// folders' own files only, not their sub folders). Returns the number removed.
int removeStaleTemporaryFiles(const QStringList& folders, qint64 processStartMs);
