// The monitor list in the upper pane of the main window: the files in work
// (view 0, Active), the last lines of the finished and failed logs (views 1
// and 2), the files waiting for a status code (view 3, Waiting) and a text
// search over all of them (view 4, Search, on a worker: MonitorSearch), grouped
// by project code when asked, filtered by the selected folders, sorted by a
// column; a row menu with the commands on the files (MonitorMenu, which
// holds their logic; the window gives it the selection and shows the menu).
// What each view shows, its refresh, a group opened and Clear are read and
// decided in MonitorFeed; the window keeps its columns, timers and sorting.
//
// Rows come and go one by one through the GUI message protocol (code 4 adds
// a file with its published side, code 7 takes a file's rows away by its
// id, or a socket request's before it is freed); timer 6 refreshes only the
// visible rows from what their files published, with no lock, and its
// period follows how long a pass takes. Building the view takes the
// active-files lock only to collect what the files published. The texts
// live in MonitorList, the table model only shows them. GUI thread only.
#pragma once

#include "gui/monitor/MonitorFeed.h"
#include "gui/monitor/MonitorList.h"
#include "gui/monitor/MonitorMenu.h"
#include "gui/monitor/MonitorSearch.h"
#include "gui/shared/FrameBackend.h"
#include "gui/shared/MainFrameProfile.h"

#include <QBasicTimer>
#include <QTableView>

class CSocketSendData;

namespace dialogs {
class Prompts;
}

#include <cstddef>
#include <functional>
#include <limits>


namespace gui {

class MonitorTableModel;

class CFileLogWnd : public QTableView {
 public:
  static constexpr int initialPeriodMs = 500;

  using Command = MonitorMenu::Command;
  static constexpr Command commandDelete = MonitorMenu::commandDelete, commandExplore = MonitorMenu::commandExplore,
                           commandExtract = MonitorMenu::commandExtract, commandReinsert = MonitorMenu::commandReinsert,
                           commandDescribeError = MonitorMenu::commandDescribeError,
                           commandOpen = MonitorMenu::commandOpen, commandActivate = MonitorMenu::commandActivate;
  using Hooks = MonitorMenu::Hooks;

  // The commands ask the operator through `prompts`, which outlive the list.
  CFileLogWnd(FrameBackend& backend, dialogs::Prompts& prompts, QWidget* parent = nullptr);
  ~CFileLogWnd() override;

  // Time between the rows' ticks: the files the engine announced and took
  // away meanwhile are shown in one batch.
  static constexpr int rowTickMs = 100;
  // At most this many new rows a tick, so that a key press never waits
  // long behind one; the rest follow at the next ticks.
  static constexpr std::size_t rowsPerTick = 1000;

  // Code 4: the file's row (its sender marks the file as having one), at
  // the next rows' tick; the sender waits only for the queue.
  void queueFile(std::shared_ptr<const PublishedFile> file);
  // Code 7 of a file: its row goes at the next rows' tick.
  void queueRemoval(FileId file);
  // The queued rows shown now, or up to `maxFiles` of the new ones (the rows' tick).
  void flushRows(std::size_t maxFiles = std::numeric_limits<std::size_t>::max());
  // The file's row at once.
  void insertFile(std::shared_ptr<const PublishedFile> file);
  // Code 5.
  void insertSocketFile(const CSocketSendData* transfer);
  // Every row of the file at once, or code 7 of a socket request.
  void deleteFile(FileId file);
  void deleteTransfer(const CSocketSendData* transfer);
  // Code 8: the shown view is built again.
  void refreshRows();
  // A search was started and its rows have not arrived yet.
  bool searching() const { return search_.running(); }
  const MonitorList& rows() const { return list_; }

  void setView(int view);
  int view() const { return list_.view(); }
  void setGrouping(bool on);
  void setFilterBySelection(bool on, std::vector<const FolderNode*> folders);
  // The folders selected in the diagram; the list is shown again when it filters by them.
  void setSelectedFolders(std::vector<const FolderNode*> folders);
  // The Active view in the order the files are processed (no sort mark).
  void setSortByPosition(bool on);
  // A header click on `column`.
  void sortByColumn(int column);
  // Clear: the shown list, or every list with `all` (after the operator's Yes).
  void OnClear(bool all);

  // Timer 6.
  void enableTimer(bool on);
  bool timerRunning() const { return timerId_ != 0; }
  int refreshPeriod() const { return periodMs_; }
  // One pass of timer 6; false when the lists were busy (nothing done).
  bool timerPass();
  // The period after a pass of `elapsedMs`; the timer restarts when it changed.
  void adaptPeriod(qint64 elapsedMs);

  // Expands or collapses the group row (item activation).
  void activateRow(int row);
  // The commands the row menu offers for `row` (empty: no menu).
  std::vector<Command> menuFor(int row) const { return menu_.menuFor(row); }
  // Runs a command on the selected rows (`clicked` decides, as the menu did).
  void runCommand(Command command, int clicked) { menu_.runCommand(command, clicked); }
  void setHooks(Hooks hooks) { menu_.setHooks(std::move(hooks)); }
  void showStatusWith(std::function<void(const QString& text)> show) { menu_.hooks().showStatus = std::move(show); }
  // The extracted and re-inserted files in progress (tests hold or wait for them).
  FileCopies& fileCopies() { return menu_.fileCopies(); }

  void applyMonitorSettings(const MonitorSettings& settings, const ColumnWidths& widths);
  MonitorSettings monitorSettings() const;
  // The widths of every view, the shown one taken from the columns (but the
  // last, which fills the header: it keeps the width it was given).
  ColumnWidths columnWidths() const;
  // The default widths, widened to what the list's font needs.
  ColumnWidths fittedDefaultWidths() const;

 protected:
  void timerEvent(QTimerEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  // Off the rows the tip says "file list".
  bool viewportEvent(QEvent* event) override;

 private:
  void fileLogShow(bool rebuildColumns);
  void showFound(MonitorSearchResult found);
  void keepWidths();
  void showSortMark();
  void sortRows();
  // The rows a refresh visits: the visible ones and one more.
  std::pair<int, int> refreshRange() const;
  void restartTimer();

  MonitorList list_;
  MonitorTableModel* model_;
  MonitorMenu menu_;
  MonitorFeed feed_;
  ColumnWidths widths_ = MainFrameProfile::defaultColumnWidths();
  int timerId_ = 0;
  QBasicTimer rowTick_;
  int periodMs_ = initialPeriodMs;
  dialogs::DialogWorker<MonitorSearchResult> search_;  // last: stopped before the rows it reports into
};

}  // namespace gui
