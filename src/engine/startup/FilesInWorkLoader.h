// Start-up: the files that were in work when the program last stopped.
#pragma once

#include <QString>

#include <vector>

class ActiveFiles;
class templateType;

struct FilesInWorkOptions {
  // Developer switch: the temporary copies are not looked up.
  bool superdebug = false;
  // Where a failed file whose own fail path is not valid goes; ends with a separator.
  QString defaultFailFolder;
};

// Reads files.xml into the active-files list. A record with a template or a
// valid fail path whose temporary copy is gone is dropped with a user-log
// line (unless it only waits for Quorvane: states 6 and 9, not waiting for an
// upload confirmation); a found copy refreshes the size. A failed record
// whose fail path is not valid keeps its copy and goes to the default fail
// folder. Returns the number of files taken into work.
int loadFilesXml(ActiveFiles& list, const QString& path, const std::vector<templateType*>& templates, const FilesInWorkOptions& options);
