// What the monitor list's views show, read from the backend without
// widgets: each view's rows built again (the files in work, the waiting
// files, the finished and failed logs, the input of a search), the refresh
// pass of the visible rows, a project group opened under its row, and
// Clear with its questions. The window gives the rows it shows, sorts them
// and keeps its columns and timers. GUI thread only.
#pragma once

#include "gui/monitor/MonitorList.h"
#include "gui/monitor/MonitorMenu.h"
#include "gui/monitor/MonitorSearch.h"
#include "gui/shared/FrameBackend.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

class CSocketSendData;

namespace gui {

class MonitorFeed {
 public:
  struct View {
    // The shown view is built again.
    std::function<void()> rebuild;
    // The rows are sorted again (and the sort mark shown).
    std::function<void()> sort;
    // The rows a refresh visits: the visible ones and one more (first, end).
    std::function<std::pair<int, int>()> visibleRows;
    // The search in progress stops: it reports into rows about to go.
    std::function<void()> stopSearch;
  };

  // `hooks`: the operator's prompts, shared with the row menu.
  MonitorFeed(MonitorList& list, FrameBackend& backend, const MonitorMenu::Hooks& hooks, View view);

  // The Search view asks for its text before its rows change (the dialog
  // is modal); empty: cancelled or another view.
  QString askSearchText() const;
  // The shown view's rows read again into the emptied list; with a search
  // text the input of the search for its worker (the list's grouping and
  // filter are off for it). A busy wait list is read on the next pass.
  std::optional<MonitorSearchInput> fill(const QString& searchText);
  // A search's result was cut at the log size: the operator is told.
  void tellIfCut(const MonitorSearchResult& found) const;

  // One refresh of the visible rows; false when a list was busy (nothing done).
  bool refresh();
  // The status codes of the visible wait files that do not show them yet
  // (when the wait list's lock is free just now).
  void showWaitCodes();
  // A file's row went: its transfer rate is forgotten.
  void forget(FileId file) { rates_.erase(file); }
  // Expands or collapses the group row; an opened group's files go below it.
  void activateRow(int row);
  // Clear: the shown list, or every list with `all`, after the operator's Yes
  // (the search result without asking: the logs stay).
  void clear(bool all);
  // The progress text of a socket request's row.
  static QString socketProgress(const CSocketSendData& request);

 private:
  // What the files in work published (the interrupted downloads first),
  // collected under the lists' locks; each file is marked as having a row.
  std::vector<std::shared_ptr<const PublishedFile>> filesToShow();
  // The id of a file in work with this project code; 0: none.
  FileId fileOfProject(const QString& code);
  void fillActive();
  bool fillWaiting();
  void fillLog(int log);
  MonitorSearchInput searchInput(const QString& text);
  double rateOf(const PublishedFile& file, std::int64_t now);

  struct RateSample {
    std::uint64_t bytes;
    std::int64_t ms;
    double kbPerSecond;
  };

  MonitorList& list_;
  FrameBackend& backend_;
  const MonitorMenu::Hooks& hooks_;
  View view_;
  bool logNextPass_ = true;
  bool rebuildPending_ = false;
  std::unordered_map<FileId, RateSample> rates_;
};

}  // namespace gui
