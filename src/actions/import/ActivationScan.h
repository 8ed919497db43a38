// The folder scan of the Activate Files tool: the folders and matching files
// under a source folder, as tree rows (a folder before what it holds).
// Folders that end up without any matching file, in themselves or below,
// are not listed; files whose name begins with "._" (Mac resource files)
// and anything that is not a regular file are never listed. The pattern is
// a wildcard matched without regard to case; empty, "*" and "*.*" take
// every file. Links to folders are not followed, so a loop of links ends.
#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <vector>

namespace actions {

struct ActivationScanRow {
  QString name;      // the folder's path at the top, else the folder's or file's name
  int parent = -1;   // the row of the folder it lies in; -1 at the top
  QString path;      // a file's full path; empty for a folder
  bool isFolder() const { return path.isEmpty(); }
};

struct ActivationScanRequest {
  QString folder;
  QString pattern;
  bool recursive = true;
};

// Stops early (with what was found so far) once `stop` is set; `scanning`
// hears each folder's path as it is entered.
std::vector<ActivationScanRow> scanActivationFolder(const ActivationScanRequest& request, const std::atomic<bool>& stop,
                                                    const std::function<void(const QString&)>& scanning = {});

}  // namespace actions
