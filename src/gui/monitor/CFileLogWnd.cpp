/*
 * Connects the monitor's parts to a Qt table view: list_ holds the rows, model_ shows them, feed_
 * fills and refreshes them, menu_ runs the commands and search_ does the text search on a worker.
 * Engine files are queued and reach the list at a row tick; a change of view, grouping or filter
 * goes through fileLogShow, which builds the rows anew. A second timer refreshes the rows on show
 * and adapts its own period. Column widths live in widths_ and must be taken from the header with
 * keepWidths before the columns are rebuilt, or the operator's changes are lost.
 */
#include "gui/monitor/CFileLogWnd.h"

#include "app/Logs.h"
#include "app/TraceBatch.h"
#include "controls/ReportStyle.h"
#include "dialogs/presenters/Prompts.h"
#include "engine/socket/SocketSendData.h"
#include "gui/monitor/MonitorColumnWidths.h"
#include "gui/monitor/MonitorTableModel.h"
#include "gui/monitor/MonitorTexts.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QTimerEvent>
#include <QToolTip>

#include <algorithm>

namespace gui {
namespace {

// The operator's answers come through the window's prompts, which the
// tests' scripts answer too.
MonitorMenu::Hooks promptHooks(dialogs::Prompts& prompts) {
  // The hooks are matched by position, so their order must stay that of MonitorMenu::Hooks. A
  // dismissed folder or text prompt comes back as an empty string. The prompts are held by
  // reference and must outlive the window.
  return {[&prompts](const QString& question) { return prompts.askYesNo(question); },
          [&prompts](const QString& title) { return prompts.chooseFolder(title, {}).value_or(QString()); },
          [&prompts](const QString& path) { prompts.openFolder(path); },
          [](const QString& text) { writelog("%s", text); },
          [&prompts](const QString& title) { return prompts.askText(title, title, {}).value_or(QString()); },
          [&prompts](const QString& text) { prompts.message(text); },
          [&prompts](const QString& address) { prompts.openUrl(address); }};
}

}  // namespace

// list_ is declared before the model, menu, feed and search, so it exists when they are built on
// it and is destroyed after them.
CFileLogWnd::CFileLogWnd(FrameBackend& backend, dialogs::Prompts& prompts, QWidget* parent)
    : QTableView(parent),
      model_(new MonitorTableModel(list_, this)),
      menu_(list_, backend,
            {[this] {
               std::vector<int> rows;
               for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
               return rows;
             },
             [this](FileId file) { deleteFile(file); }, [this] { fileLogShow(false); }}),
      feed_(list_, backend, menu_.hooks(),
            {[this] { fileLogShow(false); }, [this] { sortRows(); }, [this] { return refreshRange(); },
             [this] { search_.stop(); }}),
      search_({{}, [this](MonitorSearchResult found) { showFound(std::move(found)); }}) {
  menu_.setHooks(promptHooks(prompts));
  setModel(model_);
  controls::applyReportStyle(*this);
  // A cut folder path keeps its end, the folder's own name.
  setTextElideMode(Qt::ElideRight);
  horizontalHeader()->setStretchLastSection(true);
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setSortIndicatorShown(true);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) { sortByColumn(column); });
  // Rows activate with one click (a group row opens or closes).
  connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { activateRow(index.row()); });
  // Last, since it needs the model and the header set up above.
  fileLogShow(true);
}

CFileLogWnd::~CFileLogWnd() {
  // First, so that no search result is reported into the model deleted below.
  search_.stop();
  // The model points at the rows, which go before the children are deleted.
  setModel(nullptr);
  delete model_;
}

// Files are dropped unless the Active view is shown; the other views have no rows for them.
void CFileLogWnd::queueFile(std::shared_ptr<const PublishedFile> file) {
  if (list_.view() != viewActive) return;
  list_.queueFile(std::move(file));
  // A running tick is not restarted, so a steady stream of files cannot keep pushing it back: the
  // first one waits about 100 ms.
  if (!rowTick_.isActive()) rowTick_.start(rowTickMs, this);
}

// Unlike queueFile this works in every view, and the feed forgets the file at once, before its row
// goes.
void CFileLogWnd::queueRemoval(FileId file) {
  feed_.forget(file);
  list_.queueRemoval(file);
  if (!rowTick_.isActive()) rowTick_.start(rowTickMs, this);
}

// The tick repeats by itself, so it is stopped first and started again only if rows are left. With
// 2500 new files queued and 1000 allowed a tick, three ticks show them: 1000, 1000 and 500.
void CFileLogWnd::flushRows(std::size_t maxFiles) {
  rowTick_.stop();
  if (!list_.hasQueued()) return;
  const MonitorList::Flushed flushed = list_.flush(maxFiles);
  if (list_.hasQueued()) rowTick_.start(rowTickMs, this);
  // A tick's lines in one write, not one per row taken away.
  const TraceBatch lines;
  for (const auto& [row, file] : flushed.removed) {
    debugLog("remove file %i from logwindow %x", int(row), static_cast<std::uintptr_t>(file));
  }
  for (const auto& [row, file] : flushed.insertedNearTop) {
    debugLog("insert file %x pos  %i", static_cast<std::uintptr_t>(file), row);
  }
}

void CFileLogWnd::insertFile(std::shared_ptr<const PublishedFile> file) {
  if (list_.view() != viewActive) return;
  // Earlier queued rows and removals go first, so this file is placed in an up-to-date list.
  flushRows();
  // Read here because the move below empties `file`.
  const FileId id = file->id();
  if (list_.insertFile(std::move(file)) && list_.lastInsertedRow() < 100) {
    debugLog("insert file %x pos  %i", static_cast<std::uintptr_t>(id), list_.lastInsertedRow());
  }
}

void CFileLogWnd::insertSocketFile(const CSocketSendData* request) {
  if (list_.view() != viewActive) return;
  // The request's address is the row's key, by which deleteTransfer finds it again; the cast only
  // fits it to the list's pointer type.
  void* transfer = const_cast<CSocketSendData*>(request);
  debugLog("insertSocketFile %x", quintptr(transfer));
  // The sender waits while the row is made: its texts are read now.
  const QDateTime started = request->arrivalTime().toLocalTime();
  const SystemTime time{std::uint16_t(started.date().year()), std::uint16_t(started.date().month()), 0,
                        std::uint16_t(started.date().day()), std::uint16_t(started.time().hour()),
                        std::uint16_t(started.time().minute()), std::uint16_t(started.time().second()), 0};
  list_.insertSocketFile(transfer, monitorTimeText(time), request->requester(), request->request().name,
                         request->request().folder);
  list_.setDetail(std::size_t(list_.indexOf(transfer)), activeStatusColumn, MonitorFeed::socketProgress(*request));
}

void CFileLogWnd::deleteFile(FileId file) {
  // A queued insertion of this same file has to be in the list before the removal, or the next
  // tick would bring its row back.
  flushRows();
  feed_.forget(file);
  for (const std::size_t row : list_.removeFile(file)) {
    debugLog("remove file %i from logwindow %x", int(row), static_cast<std::uintptr_t>(file));
  }
}

// Socket rows are inserted directly and never queued, so no flush is needed here.
void CFileLogWnd::deleteTransfer(const CSocketSendData* transfer) {
  for (const std::size_t row : list_.removeObject(transfer)) {
    debugLog("remove file %i from logwindow %x", int(row), quintptr(transfer));
  }
}

void CFileLogWnd::refreshRows() { fileLogShow(false); }

void CFileLogWnd::setView(int view) {
  if (view < viewActive || view > viewSearch) return;
  // A search in progress reports into the rows of the view left.
  search_.stop();
  // Before the reset: columnWidths stores under the view the list shows now, and would otherwise
  // file these widths under the new view.
  keepWidths();
  debugLog("changing monitor view to %lu", static_cast<unsigned long>(view));
  list_.reset(view);
  fileLogShow(true);
}

void CFileLogWnd::setGrouping(bool on) {
  list_.settings().grouping = on;
  fileLogShow(false);
}

void CFileLogWnd::setFilterBySelection(bool on, std::vector<const FolderNode*> folders) {
  list_.settings().filterBySelection = on;
  list_.setSelectedFolders(std::move(folders));
  fileLogShow(false);
}

void CFileLogWnd::setSelectedFolders(std::vector<const FolderNode*> folders) {
  // The selection is stored even while the filter is off; only the rebuild is spared then.
  list_.setSelectedFolders(std::move(folders));
  if (list_.settings().filterBySelection) fileLogShow(false);
}

void CFileLogWnd::setSortByPosition(bool on) {
  // The rebuild sets every column from widths_, so widths the operator dragged are saved first.
  keepWidths();
  list_.settings().sortByPosition = on;
  fileLogShow(true);
}

void CFileLogWnd::sortByColumn(int column) {
  if (column < 0 || column >= model_->columnCount()) return;
  if (column != list_.settings().sortColumn) debugLog("changing nSortedCol : %lu", static_cast<unsigned long>(column));
  list_.headerClicked(column);
  showSortMark();
}

// Builds the shown view again: the list is emptied, the columns are renewed if asked, the feed
// fills the rows and they are sorted. The scroll position is read first and put back only when the
// columns stay; with new columns the view is a different one.
void CFileLogWnd::fileLogShow(bool rebuildColumns) {
  const int scrolled = verticalScrollBar()->value();
  // A search keeps its result until the operator searches again.
  if (list_.view() != viewSearch) list_.reset(list_.view());
  if (rebuildColumns) {
    model_->showColumns();
    const std::vector<int>& widths = widths_[std::size_t(list_.view())];
    for (int column = 0; column < model_->columnCount(); ++column) {
      // A column with no stored width gets 140 pixels: with five widths stored and six columns,
      // the sixth does.
      setColumnWidth(column, column < int(widths.size()) ? widths[std::size_t(column)] : 140);
    }
    list_.fitSortColumn();
  }
  // Asked before the rows change: the dialog is modal.
  const QString searchText = feed_.askSearchText();
  // The rows may change only between beginRebuild and endRebuild, which have to stay paired.
  model_->beginRebuild();
  // The feed returns an input only when there is a search to run. The job owns that input, and its
  // rows come later through showFound, in a rebuild of their own.
  if (std::optional<MonitorSearchInput> input = feed_.fill(searchText)) {
    search_.start([input = std::move(*input)](const dialogs::DialogWork& work) { return searchMonitorLists(input, work); });
  }
  sortRows();
  model_->endRebuild();
  if (!rebuildColumns) verticalScrollBar()->setValue(scrolled);
  // Shown at once, not only while processing runs the refresh.
  if (list_.view() == viewWaiting) feed_.showWaitCodes();
}

void CFileLogWnd::showFound(MonitorSearchResult found) {
  // A result that arrives after the operator has left the Search view has no place to go and is
  // dropped.
  if (list_.view() != viewSearch) return;
  model_->beginRebuild();
  for (const QStringList& row : found.rows) list_.insertLogLine(row);
  sortRows();
  model_->endRebuild();
  feed_.tellIfCut(found);
}

void CFileLogWnd::OnClear(bool all) { feed_.clear(all); }

void CFileLogWnd::sortRows() {
  list_.sort();
  debugLog("CFileLogWnd::SortList() ");
  showSortMark();
}

// Qt moves the arrow by itself on a header click, so the list's own column and direction are
// written over it.
void CFileLogWnd::showSortMark() {
  const auto& settings = list_.settings();
  horizontalHeader()->setSortIndicatorShown(list_.sorts());
  horizontalHeader()->setSortIndicator(settings.sortColumn, settings.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void CFileLogWnd::enableTimer(bool on) {
  if (on) {
    debugLog("CFileLogWnd::EnableTimer() %lu", static_cast<unsigned long>(periodMs_));
    restartTimer();
    return;
  }
  debugLog("CFileLogWnd::DeActivate() %lu", static_cast<unsigned long>(timerId_));
  if (timerId_ != 0) killTimer(timerId_);
  // Zero means stopped: timerRunning and adaptPeriod test for it.
  timerId_ = 0;
}

// The old timer is killed first so that only one runs; startTimer gives a new id, which timerEvent
// compares with.
void CFileLogWnd::restartTimer() {
  if (timerId_ != 0) killTimer(timerId_);
  timerId_ = startTimer(periodMs_);
}

void CFileLogWnd::timerEvent(QTimerEvent* event) {
  if (event->timerId() == timerId_) {
    timerPass();
    return;
  }
  if (event->timerId() == rowTick_.timerId()) {
    flushRows(rowsPerTick);
    return;
  }
  // The base class has timers of its own, which must still reach it.
  QTableView::timerEvent(event);
}

// A half-open range: with rows 10 to 29 of 100 visible it is {10, 31}, so row 30 is visited too.
// rowAt gives -1 where there is no row: at the top that becomes 0, at the bottom the last row, so
// 5 rows in a tall window give {0, 5} and an empty list {0, 0}.
std::pair<int, int> CFileLogWnd::refreshRange() const {
  const int rows = int(list_.size());
  const int top = std::max(0, rowAt(0));
  const int bottom = rowAt(viewport()->height() - 1);
  return {top, std::min(rows, (bottom < 0 ? rows - 1 : bottom) + 2)};
}

bool CFileLogWnd::timerPass() {
  QElapsedTimer elapsed;
  elapsed.start();
  // Search rows are a fixed result, so there is nothing to refresh, and the period is left alone.
  if (list_.view() == viewSearch) return true;
  const bool done = feed_.refresh();
  adaptPeriod(elapsed.elapsed());
  return done;
}

void CFileLogWnd::adaptPeriod(qint64 elapsedMs) {
  const int period = MonitorList::nextRefreshPeriod(elapsedMs);
  // An unchanged period leaves the running timer alone rather than starting its wait over.
  if (period == periodMs_) return;
  debugLog("monitor window update time %lu timer reset to %lu from %lu", static_cast<unsigned long>(elapsedMs),
           static_cast<unsigned long>(period), static_cast<unsigned long>(periodMs_));
  // Kept even while the timer is stopped; enableTimer then starts with it.
  periodMs_ = period;
  if (timerId_ != 0) restartTimer();
}

void CFileLogWnd::activateRow(int row) { feed_.activateRow(row); }

void CFileLogWnd::contextMenuEvent(QContextMenuEvent* event) {
  const int row = rowAt(event->pos().y());
  const std::vector<Command> commands = menu_.offer(row);
  if (commands.empty()) return;
  QMenu menu(this);
  for (const Command command : commands) menu.addAction(QString::fromLatin1(MonitorMenu::commandText(command)))->setData(int(command));
  // exec returns null when the menu is dismissed. The command travels as the action's int data.
  if (const QAction* chosen = menu.exec(event->globalPos())) runCommand(Command(chosen->data().toInt()), row);
}

bool CFileLogWnd::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    if (rowAt(help->pos().y()) < 0) {
      QToolTip::showText(help->globalPos(), QStringLiteral("file list"), viewport());
      return true;
    }
  }
  return QTableView::viewportEvent(event);
}

void CFileLogWnd::keepWidths() { widths_ = columnWidths(); }

void CFileLogWnd::applyMonitorSettings(const MonitorSettings& settings, const ColumnWidths& widths) {
  // Set directly, without keepWidths, since the given widths are to replace those on show.
  widths_ = widths;
  list_.settings().ascending = settings.sortAscending != 0;
  list_.settings().sortColumn = settings.sortColumn;
  list_.settings().grouping = settings.groupByProject != 0;
  fileLogShow(true);
}

MonitorSettings CFileLogWnd::monitorSettings() const {
  const auto& settings = list_.settings();
  return {settings.ascending ? 1 : 0, settings.sortColumn, settings.grouping ? 1 : 0};
}

ColumnWidths CFileLogWnd::columnWidths() const {
  ColumnWidths widths = widths_;
  std::vector<int>& shown = widths[std::size_t(list_.view())];
  // The last column is stretched to fill the header, so its width on screen depends on the
  // window's size. With five columns only 0 to 3 are read, and the fifth keeps its stored width.
  const int stretched = model_->columnCount() - 1;
  for (int column = 0; column < stretched && column < int(shown.size()); ++column) {
    shown[std::size_t(column)] = columnWidth(column);
  }
  return widths;
}

ColumnWidths CFileLogWnd::fittedDefaultWidths() const {
  // Both sides of a cell count: a focus margin of 2 gives 2 * (2 + 1) = 6 pixels, and 12 with the
  // spare ones.
  const int cellMargin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
  const int headingMargin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) +
                            style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, this);
  // A few pixels more: a text that only just fits looks cut.
  constexpr int spare = 6;
  const int picture = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this) + cellMargin;
  return fittedDefaultColumnWidths(QFontMetrics(font()), QFontMetrics(horizontalHeader()->font()),
                                   {cellMargin + spare, headingMargin + spare, picture});
}

}  // namespace gui
