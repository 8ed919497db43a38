// Start-up: the files that were in work when the program last stopped.
#pragma once

#include <QString>

#include <vector>

class templateType;

// Reads files.xml into the active-files list. A record whose next step needs
// its temporary copy while that copy is gone was finished (or taken away)
// after the list was saved: it is dropped with a user-log line instead of
// failing later. Returns the number of files taken into work.
int loadFilesXml(const QString& path, const std::vector<templateType*>& templates);
