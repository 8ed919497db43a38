#include "gui/monitor/CFileLogWnd.h"

#include "app/Logs.h"
#include "app/TraceBatch.h"
#include "controls/ReportStyle.h"
#include "engine/socket/SocketSendData.h"
#include "gui/monitor/MonitorColumnWidths.h"
#include "gui/monitor/MonitorTableModel.h"
#include "gui/monitor/MonitorTexts.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/flow/FlowModel.h"
#include "model/quorvane/WaitFiles.h"
#include "platform/Clock.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QStyle>
#include <QTimerEvent>
#include <QToolTip>
#include <QUrl>

#include <algorithm>

namespace gui {
namespace {

// "%.0f%% processed of %llu bytes (%.0f kb/s)" of a socket transfer; a reply
// whose length is not known yet counts as 0 bytes.
QString socketProgress(const CSocketSendData& request) {
  const std::uint64_t total = request.replyLength() == ~std::uint64_t{0} ? 0 : request.replyLength();
  const std::uint64_t started = request.startTick();
  const std::uint64_t elapsed = started == 0 ? 0 : platform::tickCount() - started;
  return uploadProgressText(request.bytesSent(), total, elapsed);
}

MonitorMenu::Hooks desktopHooks(QWidget* owner) {
  return {[owner](const QString& question) {
            return QMessageBox::question(owner, QStringLiteral("Vandrel"), question) == QMessageBox::Yes;
          },
          [owner](const QString& title) { return QFileDialog::getExistingDirectory(owner, title); },
          [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); },
          [](const QString& text) { writelog("%s", text); },
          [owner](const QString& title) {
            return QInputDialog::getText(owner, title, title);
          },
          [owner](const QString& text) { QMessageBox::information(owner, QStringLiteral("Vandrel"), text); },
          [](const QString& address) { QDesktopServices::openUrl(QUrl(address)); }};
}

}  // namespace

CFileLogWnd::CFileLogWnd(FrameBackend& backend, QWidget* parent)
    : QTableView(parent),
      backend_(backend),
      model_(new MonitorTableModel(list_, this)),
      menu_(list_, backend,
            {[this] {
               std::vector<int> rows;
               for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
               return rows;
             },
             [this](FileId file) { deleteFile(file); }, [this] { fileLogShow(false); }}),
      search_({{}, [this](MonitorSearchResult found) { showFound(std::move(found)); }}) {
  menu_.setHooks(desktopHooks(this));
  setModel(model_);
  controls::applyReportStyle(*this);
  // A cut folder path keeps its end, the folder's own name.
  setTextElideMode(Qt::ElideMiddle);
  horizontalHeader()->setStretchLastSection(true);
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setSortIndicatorShown(true);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) { sortByColumn(column); });
  // Rows activate with one click (a group row opens or closes).
  connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { activateRow(index.row()); });
  fileLogShow(true);
}

CFileLogWnd::~CFileLogWnd() {
  search_.stop();
  // The model points at the rows, which go before the children are deleted.
  setModel(nullptr);
  delete model_;
}

void CFileLogWnd::queueFile(std::shared_ptr<const PublishedFile> file) {
  if (list_.view() != viewActive) return;
  list_.queueFile(std::move(file));
  if (!rowTick_.isActive()) rowTick_.start(rowTickMs, this);
}

void CFileLogWnd::queueRemoval(FileId file) {
  rates_.erase(file);
  list_.queueRemoval(file);
  if (!rowTick_.isActive()) rowTick_.start(rowTickMs, this);
}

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
  flushRows();
  const FileId id = file->id();
  if (list_.insertFile(std::move(file)) && list_.lastInsertedRow() < 100) {
    debugLog("insert file %x pos  %i", static_cast<std::uintptr_t>(id), list_.lastInsertedRow());
  }
}

void CFileLogWnd::insertSocketFile(const CSocketSendData* request) {
  if (list_.view() != viewActive) return;
  void* transfer = const_cast<CSocketSendData*>(request);
  debugLog("insertSocketFile %x", quintptr(transfer));
  // The sender waits while the row is made: its texts are read now.
  const QDateTime started = request->arrivalTime().toLocalTime();
  const SystemTime time{std::uint16_t(started.date().year()), std::uint16_t(started.date().month()), 0,
                        std::uint16_t(started.date().day()), std::uint16_t(started.time().hour()),
                        std::uint16_t(started.time().minute()), std::uint16_t(started.time().second()), 0};
  list_.insertSocketFile(transfer, monitorTimeText(time), request->requester(), request->request().name,
                         request->request().folder);
  list_.setDetail(std::size_t(list_.indexOf(transfer)), activeStatusColumn, socketProgress(*request));
}

void CFileLogWnd::deleteFile(FileId file) {
  flushRows();
  rates_.erase(file);
  for (const std::size_t row : list_.removeFile(file)) {
    debugLog("remove file %i from logwindow %x", int(row), static_cast<std::uintptr_t>(file));
  }
}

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
  list_.setSelectedFolders(std::move(folders));
  if (list_.settings().filterBySelection) fileLogShow(false);
}

void CFileLogWnd::setSortByPosition(bool on) {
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

void CFileLogWnd::fileLogShow(bool rebuildColumns) {
  const int scrolled = verticalScrollBar()->value();
  // A search keeps its result until the operator searches again.
  if (list_.view() != viewSearch) list_.reset(list_.view());
  if (rebuildColumns) {
    model_->showColumns();
    const std::vector<int>& widths = widths_[std::size_t(list_.view())];
    for (int column = 0; column < model_->columnCount(); ++column) {
      setColumnWidth(column, column < int(widths.size()) ? widths[std::size_t(column)] : 140);
    }
    if (list_.settings().sortColumn >= model_->columnCount()) list_.settings().sortColumn = 0;
  }
  // Asked before the rows change: the dialog is modal.
  const QString searchText = list_.view() == viewSearch ? menu_.hooks().askText(QStringLiteral("Text to search for")) : QString();
  model_->beginRebuild();
  bool filled = true;
  if (list_.view() == viewActive) fillActive();
  if (list_.view() == viewWaiting) filled = fillWaiting();
  if (list_.view() == viewFinished || list_.view() == viewFailed) fillLog(list_.view() - viewFinished);
  if (!searchText.isEmpty()) search(searchText);
  // A list busy just now is read on the next pass.
  rebuildPending_ = !filled;
  sortRows();
  model_->endRebuild();
  if (!rebuildColumns) verticalScrollBar()->setValue(scrolled);
  // Shown at once, not only while processing runs the refresh.
  if (list_.view() == viewWaiting) showWaitCodes();
}

std::vector<std::shared_ptr<const PublishedFile>> CFileLogWnd::filesToShow() {
  std::vector<std::shared_ptr<const PublishedFile>> shown;
  ActiveFiles* files = backend_.filesInWork();
  if (!files) return shown;
  // The sender of a removal holds neither lock while it posts, so the window
  // may wait for them; it holds them only to collect what the files published.
  if (FlowModel* model = backend_.flowModel()) {
    lockedPtrList<File>& resumable = model->resumeFiles();
    const std::lock_guard lock(resumable.mutex());
    for (File* file : resumable.snapshot()) {
      file->hasRow = true;
      shown.push_back(file->published());
    }
  }
  const ActiveFilesLock lock = files->lock();
  list_.setLastTimerPass(files->lastTimerPass());
  shown.reserve(shown.size() + files->size());
  for (const auto& file : files->records()) {
    file->hasRow = true;
    shown.push_back(file->published());
  }
  return shown;
}

FileId CFileLogWnd::fileOfProject(const QString& code) {
  ActiveFiles* files = backend_.filesInWork();
  if (!files) return 0;
  std::vector<std::shared_ptr<const PublishedFile>> published;
  {
    const ActiveFilesLock lock = files->lock();
    published.reserve(files->size());
    for (const auto& file : files->records()) published.push_back(file->published());
  }
  for (const auto& file : published) {
    if (file->status()->projectCode.compare(code, Qt::CaseInsensitive) == 0) return file->id();
  }
  return 0;
}

void CFileLogWnd::fillActive() {
  std::vector<std::shared_ptr<const PublishedFile>> files = filesToShow();
  if (list_.settings().grouping && !list_.settings().sortByPosition) {
    std::vector<std::pair<std::shared_ptr<const FileStatus>, std::shared_ptr<const PublishedFile>>> ordered;
    ordered.reserve(files.size());
    for (auto& file : files) ordered.emplace_back(file->status(), std::move(file));
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
      if (const int code = a.first->projectCode.compare(b.first->projectCode, Qt::CaseInsensitive); code != 0) return code < 0;
      return a.first->name.compare(b.first->name, Qt::CaseInsensitive) < 0;
    });
    for (std::size_t i = 0; i < files.size(); ++i) files[i] = std::move(ordered[i].second);
  }
  for (auto& file : files) list_.insertFile(std::move(file), int(list_.size()));
}

void CFileLogWnd::fillLog(int log) {
  // The view shows what it read now: a later line sets the changed flag again.
  backend_.takeLogChanged(log);
  std::vector<QStringList> lines = backend_.logLines(log);
  if (list_.settings().grouping) {
    std::stable_sort(lines.begin(), lines.end(), [](const QStringList& a, const QStringList& b) {
      return a.value(1).compare(b.value(1), Qt::CaseInsensitive) < 0;
    });
  }
  for (const QStringList& fields : lines) list_.insertLogLine(fields);
}

bool CFileLogWnd::fillWaiting() {
  waitFilesType* waiting = backend_.waitingFiles();
  if (!waiting) return true;
  std::unique_lock lock(waiting->mutex(), std::try_to_lock);
  if (!lock.owns_lock()) return false;
  for (WaitFile* entry : waiting->entries()) list_.insertWaitFile(*entry);
  // Removed entries are freed only now that no row points at them.
  waiting->purgeRemoved();
  waiting->clearViewChanged();
  return true;
}

void CFileLogWnd::search(const QString& text) {
  list_.settings().grouping = false;
  list_.settings().filterBySelection = false;
  list_.reset(viewSearch);
  MonitorSearchInput input;
  input.needle = text.toLower();
  input.capacity = backend_.logCapacity();
  input.waiting = backend_.waitingFiles();
  input.logPaths = {backend_.logPath(0), backend_.logPath(1)};
  if (ActiveFiles* files = backend_.filesInWork()) {
    std::vector<std::shared_ptr<const PublishedFile>> published;
    std::uint64_t lastTimerPass = 0;
    {
      const ActiveFilesLock lock = files->lock();
      lastTimerPass = files->lastTimerPass();
      published.reserve(files->size());
      for (const auto& file : files->records()) published.push_back(file->published());
    }
    // Their texts read the files' actions, which only this thread may do while processing runs.
    for (const auto& file : published) {
      const std::shared_ptr<const FileStatus> record = file->status();
      const ActiveStatus status = getActiveStatusText(*record, file->bytesDone.load(), lastTimerPass, 0.0, {});
      input.activeRows << monitorTimeText(record->created) +
                              platform::formatText("\t%s\t%s\t%s\t%s\t%s\t", record->projectCode, record->name,
                                                   record->folder, status.stateName ? *status.stateName : QString(),
                                                   status.text);
    }
  }
  search_.start([input = std::move(input)](const dialogs::DialogWork& work) { return searchMonitorLists(input, work); });
}

void CFileLogWnd::showFound(MonitorSearchResult found) {
  if (list_.view() != viewSearch) return;
  model_->beginRebuild();
  for (const QStringList& row : found.rows) list_.insertLogLine(row);
  sortRows();
  model_->endRebuild();
  if (!found.full) return;
  menu_.hooks().message(platform::formatText(
      "Not all found items are shown in window restrict your search or or increase options->misc->Maximum number "
      "of items in failed, finished and search log window current value is %lu",
      static_cast<unsigned long>(found.capacity)));
}

void CFileLogWnd::OnClear(bool all) {
  debugLog("CFileLogWnd::OnClear(%i) log %i, %i", all ? 1 : 0, list_.view(), all ? 1 : 0);
  const int shown = list_.view();
  QString question;
  if (all) {
    question = QStringLiteral("Delete all file lists permanently?");
  } else if (shown == viewActive) {
    question = QStringLiteral("Delete all files permanently?");
  } else if (shown == viewWaiting) {
    question = QStringLiteral("Delete all files waiting for statuscode permanently?");
  } else if (shown == viewFinished || shown == viewFailed) {
    question = shown == viewFinished ? QStringLiteral("Clear Finished Log?") : QStringLiteral("Clear Failed Log?");
  } else {
    // The search result only: the logs stay.
    search_.stop();
    list_.reset(shown);
    return;
  }
  if (!menu_.hooks().askYesNo(question)) return;
  // No row may point at what is freed next.
  search_.stop();
  list_.reset(shown);
  if (all || shown == viewActive) backend_.clearFilesInWork();
  if (all || shown == viewWaiting) backend_.clearWaitingFiles();
  if (all || shown == viewFinished) backend_.clearLog(0);
  if (all || shown == viewFailed) backend_.clearLog(1);
  if (all) backend_.clearProgramLogsAndTemp();
  fileLogShow(false);
}

void CFileLogWnd::sortRows() {
  list_.sort();
  debugLog("CFileLogWnd::SortList() ");
  showSortMark();
}

void CFileLogWnd::showSortMark() {
  const auto& settings = list_.settings();
  const bool marked = !(list_.view() == viewActive && settings.sortByPosition);
  horizontalHeader()->setSortIndicatorShown(marked);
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
  timerId_ = 0;
}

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
  QTableView::timerEvent(event);
}

double CFileLogWnd::rateOf(const PublishedFile& file, qint64 now) {
  const std::uint64_t bytes = file.bytesDone.load();
  auto [sample, fresh] = rates_.try_emplace(file.id(), RateSample{bytes, now, 0.0});
  if (!fresh && now > sample->second.ms && bytes >= sample->second.bytes) {
    // Bytes per millisecond are kilobytes per second.
    sample->second.kbPerSecond = double(bytes - sample->second.bytes) / double(now - sample->second.ms);
    sample->second.bytes = bytes;
    sample->second.ms = now;
  }
  return sample->second.kbPerSecond;
}

std::pair<int, int> CFileLogWnd::refreshRange() const {
  const int rows = int(list_.size());
  const int top = std::max(0, rowAt(0));
  const int bottom = rowAt(viewport()->height() - 1);
  return {top, std::min(rows, (bottom < 0 ? rows - 1 : bottom) + 2)};
}

void CFileLogWnd::showWaitCodes() {
  waitFilesType* waiting = backend_.waitingFiles();
  FlowModel* model = backend_.flowModel();
  if (!waiting || !model) return;
  std::unique_lock lock(waiting->mutex(), std::try_to_lock);
  if (!lock.owns_lock()) return;
  const auto [top, last] = refreshRange();
  for (int row = top; row < last; ++row) {
    const MonitorRow& shown = list_.row(std::size_t(row));
    if (shown.kind != MonitorRow::Kind::waitFile || shown.detailShown) continue;
    list_.setDetail(std::size_t(row), waitCodesColumn, waitCodesText(*static_cast<const WaitFile*>(shown.object), *model));
  }
}

bool CFileLogWnd::timerPass() {
  QElapsedTimer elapsed;
  elapsed.start();
  const int shown = list_.view();
  if (shown == viewSearch) return true;
  if (shown == viewFinished || shown == viewFailed) {
    if (backend_.takeLogChanged(shown - viewFinished)) fileLogShow(false);
    adaptPeriod(elapsed.elapsed());
    return true;
  }
  if (shown == viewWaiting) {
    waitFilesType* waiting = backend_.waitingFiles();
    if (rebuildPending_ || (waiting && waiting->viewChanged())) fileLogShow(false);
    showWaitCodes();
    adaptPeriod(elapsed.elapsed());
    return !rebuildPending_;
  }
  if (shown != viewActive) return true;
  if (rebuildPending_) fileLogShow(false);
  if (ActiveFiles* files = backend_.filesInWork()) {
    list_.setLastTimerPass(files->lastTimerPass());
    list_.relinkGroups([this](const QString& code) { return fileOfProject(code); });
  }
  const auto [top, last] = refreshRange();
  if (logNextPass_) debugLog("logwindow ontimer pos %i , last %i", top, last);
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  for (int row = top; row < last && row < int(list_.size()); ++row) {
    const MonitorRow& shownRow = list_.row(std::size_t(row));
    if (shownRow.kind == MonitorRow::Kind::socketTransfer) {
      list_.setDetail(std::size_t(row), activeStatusColumn, socketProgress(*static_cast<const CSocketSendData*>(shownRow.object)));
    }
    if (shownRow.kind != MonitorRow::Kind::file) continue;
    list_.refreshFile(std::size_t(row), rateOf(*shownRow.file, now));
  }
  if (list_.resortPending()) sortRows();
  adaptPeriod(elapsed.elapsed());
  logNextPass_ = false;
  return true;
}

void CFileLogWnd::adaptPeriod(qint64 elapsedMs) {
  const int period = MonitorList::nextRefreshPeriod(elapsedMs);
  if (period == periodMs_) return;
  debugLog("monitor window update time %lu timer reset to %lu from %lu", static_cast<unsigned long>(elapsedMs),
           static_cast<unsigned long>(period), static_cast<unsigned long>(periodMs_));
  periodMs_ = period;
  if (timerId_ != 0) restartTimer();
}

void CFileLogWnd::activateRow(int row) {
  if (row < 0 || row >= int(list_.size()) || list_.row(std::size_t(row)).kind != MonitorRow::Kind::group) return;
  auto* group = static_cast<monitorRowType*>(list_.row(std::size_t(row)).object);
  if (!list_.toggleGroup(std::size_t(row))) return;
  if (!group->expanded || list_.view() != viewActive) {
    if (group->expanded) fileLogShow(false);
    return;
  }
  // The group's files go just below it, without rebuilding the list.
  for (auto& file : filesToShow()) {
    const std::shared_ptr<const FileStatus> status = file->status();
    if (status->state == fileUploading || status->state == fileDownloading) continue;
    if (status->projectCode.compare(group->code, Qt::CaseInsensitive) == 0) list_.insertFile(std::move(file));
  }
  sortRows();
}

void CFileLogWnd::contextMenuEvent(QContextMenuEvent* event) {
  const int row = rowAt(event->pos().y());
  if (row >= 0 && list_.view() == viewSearch && menu_.searchListOf(row).isEmpty()) {
    menu_.hooks().showStatus(QStringLiteral("All files selected in search window must come from the same list"));
    return;
  }
  const std::vector<Command> commands = menuFor(row);
  if (commands.empty()) return;
  QMenu menu(this);
  for (const Command command : commands) menu.addAction(QString::fromLatin1(MonitorMenu::commandText(command)))->setData(int(command));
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
  const int stretched = model_->columnCount() - 1;
  for (int column = 0; column < stretched && column < int(shown.size()); ++column) {
    shown[std::size_t(column)] = columnWidth(column);
  }
  return widths;
}

ColumnWidths CFileLogWnd::fittedDefaultWidths() const {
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
