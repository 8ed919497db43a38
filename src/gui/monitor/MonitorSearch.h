// The monitor's search (view 4) runs on a worker: the rows of the files in
// work, the waiting files and the lines of the finished and failed logs'
// files that hold the search text, so a long log or a slow disc never stops
// the window. The window collects the files in work's rows (their texts come
// from what the files published) and starts the search; the worker matches
// them, reads the wait list under its lock and the logs line by line, and
// stops between lines when asked.
#pragma once

#include "dialogs/workers/DialogWorker.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <vector>

class waitFilesType;

namespace gui {

struct MonitorSearchInput {
  // Lower case; a row matches when its lower-cased text holds it.
  QString needle;
  // How many rows the result holds at most (the log size).
  std::size_t capacity = 0;
  // The rows of the files in work, their columns tab-separated.
  QStringList activeRows;
  // Null: none. Outlives the search, which reads it under its lock.
  waitFilesType* waiting = nullptr;
  // The finished (0) and failed (1) logs' files.
  std::array<QString, 2> logPaths;
};

struct MonitorSearchResult {
  // Each row's columns with its list's name last ("Active", "Waiting",
  // "Finished", "Failed").
  std::vector<QStringList> rows;
  // The result filled up (to `capacity` rows) before every row was read.
  bool full = false;
  std::size_t capacity = 0;
};

MonitorSearchResult searchMonitorLists(const MonitorSearchInput& input, const dialogs::DialogWork& work);

}  // namespace gui
