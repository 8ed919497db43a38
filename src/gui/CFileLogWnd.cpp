/*
 * Shows one of the service's file lists at a time as a table, keeps it current and runs the
 * operator's commands on its rows. fileLogShow rebuilds `list_` from the backend between the
 * model's beginRebuild and endRebuild, while timerPass refreshes the rows in sight between
 * rebuilds. Rows of files and waiting entries hold bare pointers, so they must go before those
 * objects are freed. A rebuild from the active or waiting list only tries its lock and notes a
 * miss in rebuildPending_ for a later pass. A command is checked by menuFor twice, once for the
 * menu and again in runCommand.
 */
#include "gui/CFileLogWnd.h"

#include "app/Logs.h"
#include "controls/ReportStyle.h"
#include "engine/socket/SocketSendData.h"
#include "gui/MonitorTableModel.h"
#include "gui/MonitorTexts.h"
#include "model/ActiveFiles.h"
#include "model/File.h"
#include "model/WaitFiles.h"
#include "platform/Clock.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QSaveFile>
#include <QScrollBar>
#include <QTimerEvent>
#include <QToolTip>
#include <QUrl>

#include <algorithm>

namespace gui {
namespace {

// The delete question spells out up to this many names; 101 files are asked about as a number.
constexpr int maxNamedFiles = 100;

// "%.0f%% processed of %llu bytes (%.0f kb/s)" of a socket transfer; a reply
// whose length is not known yet counts as 0 bytes.
QString socketProgress(const CSocketSendData& request) {
  const std::uint64_t total = request.replyLength() == ~std::uint64_t{0} ? 0 : request.replyLength();
  const std::uint64_t started = request.startTick();
  // A start tick of 0 counts as no time elapsed; subtracting it would give the whole tick count as
  // the duration.
  const std::uint64_t elapsed = started == 0 ? 0 : platform::tickCount() - started;
  return uploadProgressText(request.bytesSent(), total, elapsed);
}

const char* commandText(CFileLogWnd::Command command) {
  switch (command) {
    case CFileLogWnd::commandDelete:
      return "Delete";
    case CFileLogWnd::commandExplore:
      return "Explore fail folder";
    case CFileLogWnd::commandExtract:
      return "Extract from flow";
    case CFileLogWnd::commandReinsert:
      return "Reinsert in flow";
    case CFileLogWnd::commandOpen:
      return "Open";
    case CFileLogWnd::commandActivate:
      return "Activate from wait";
  }
  return "";
}

// The functions are matched to the members of Hooks by position, so their order here must follow
// the declaration. They keep the bare `owner` pointer and must not be called once that widget is
// gone.
CFileLogWnd::Hooks desktopHooks(QWidget* owner) {
  return {[owner](const QString& question) {
            return QMessageBox::question(owner, QStringLiteral("Vandrel"), question) == QMessageBox::Yes;
          },
          [owner](const QString& title) { return QFileDialog::getExistingDirectory(owner, title); },
          [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); },
          [](const QString& text) { writelog("%s", text); },
          [owner](const QString& title) {
            // A cancelled dialog gives an empty text, which fileLogShow takes as "do not search".
            return QInputDialog::getText(owner, title, title);
          },
          [owner](const QString& text) { QMessageBox::information(owner, QStringLiteral("Vandrel"), text); }};
}

// Copies `source` into `folder` under `name`: written aside, then renamed.
bool copyInto(const QString& source, const QString& folder, const QString& name) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) return false;
  // QSaveFile writes to a temporary file and puts it in place of the target on commit, so an early
  // return below leaves a file already there as it was, and a successful copy replaces it.
  QSaveFile out(QDir(folder).filePath(name));
  if (!out.open(QIODevice::WriteOnly)) return false;
  char buffer[64 * 1024];
  // The loop ends both at the end of the file (0) and on a read error (-1); the error test after
  // it tells them apart, so a half-read source is not committed.
  for (qint64 read; (read = in.read(buffer, sizeof buffer)) > 0;) {
    if (out.write(buffer, read) != read) return false;
  }
  return in.error() == QFileDevice::NoError && out.commit();
}

// Moves `source` into `folder` under `name`: renamed, or across file
// systems copied (aside, then renamed) and the source removed after.
bool moveInto(const QString& source, const QString& folder, const QString& name) {
  const QString target = QDir(folder).filePath(name);
  // Needed for the copying branch, since copyInto would replace a file of that name. The source
  // then stays where it is and the caller does not count it as moved.
  if (QFile::exists(target)) return false;
  if (QFile::rename(source, target)) return true;
  return copyInto(source, folder, name) && QFile::remove(source);
}

}  // namespace

// Sets up the table and fills it once. The refresh timer is not started here but by enableTimer,
// and fileLogShow comes last because it needs the model and the header in place.
CFileLogWnd::CFileLogWnd(FrameBackend& backend, QWidget* parent)
    : QTableView(parent), backend_(backend), model_(new MonitorTableModel(list_, this)), hooks_(desktopHooks(this)) {
  setModel(model_);
  controls::applyReportStyle(*this);
  horizontalHeader()->setStretchLastSection(false);
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setSortIndicatorShown(true);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) { sortByColumn(column); });
  // Rows activate with one click (a group row opens or closes).
  connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { activateRow(index.row()); });
  fileLogShow(true);
}

CFileLogWnd::~CFileLogWnd() {
  // The model points at the rows, which go before the children are deleted.
  setModel(nullptr);
  delete model_;
}

void CFileLogWnd::insertFile(void* file) {
  auto* record = static_cast<File*>(file);
  // The sender waits while the row is made, so the file is whole here; its
  // destructor takes the row away again (code 7) before it frees itself.
  record->hasRow = true;
  // The flag above is set whatever view is shown, but a row is made at once only in the active
  // view; otherwise the file gets its row when fillActive next reads the list.
  if (list_.view() != viewActive) return;
  if (list_.insertFile(*record) && list_.lastInsertedRow() < 100) {
    debugLog("insert file %x pos  %i", quintptr(file), list_.lastInsertedRow());
  }
}

void CFileLogWnd::insertSocketFile(void* transfer) {
  if (list_.view() != viewActive) return;
  debugLog("insertSocketFile %x", quintptr(transfer));
  // The sender waits while the row is made: its texts are read now.
  const auto* request = static_cast<const CSocketSendData*>(transfer);
  const QDateTime started = request->arrivalTime().toLocalTime();
  const SystemTime time{std::uint16_t(started.date().year()), std::uint16_t(started.date().month()), 0,
                        std::uint16_t(started.date().day()), std::uint16_t(started.time().hour()),
                        std::uint16_t(started.time().minute()), std::uint16_t(started.time().second()), 0};
  list_.insertSocketFile(transfer, monitorTimeText(time), request->requester(), request->request().name,
                         request->request().folder);
  // The row is found again by the transfer's address and its status cell filled now, with the same
  // text timerPass later refreshes.
  list_.setDetail(std::size_t(list_.indexOf(transfer)), activeStatusColumn, socketProgress(*request));
}

// Uses the address as a key and does not look into the object, which may be in the middle of its
// destruction. The rate sample has to go as well: a later file at the same address would otherwise
// be measured against the old file's byte count.
void CFileLogWnd::deleteFile(void* object) {
  rates_.erase(object);
  for (const std::size_t row : list_.removeObject(object)) {
    debugLog("remove file %i from logwindow %x", int(row), quintptr(object));
  }
}

void CFileLogWnd::refreshRows() { fileLogShow(false); }

void CFileLogWnd::setView(int view) {
  if (view < viewActive || view > viewSearch) return;
  // The widths are stored under the view `list_` still names, so this must come before the reset
  // switches it.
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

// The selection is remembered even while the filter is off, so that switching the filter on later
// has current folders to work with; the rebuild is needed only when the filter is on.
void CFileLogWnd::setSelectedFolders(std::vector<const FolderNode*> folders) {
  list_.setSelectedFolders(std::move(folders));
  if (list_.settings().filterBySelection) fileLogShow(false);
}

void CFileLogWnd::setSortByPosition(bool on) {
  // The rebuild below sets the column widths from widths_, so widths the operator dragged would be
  // lost if they were not stored first.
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

// Rebuilds the shown list in a fixed order: empty it, set the columns if asked, fill it from the
// backend, sort it and tell the model. With `rebuildColumns` the stored widths replace those on
// screen, so a caller that wants to keep the latter calls keepWidths before; without it the scroll
// position is put back at the end.
void CFileLogWnd::fileLogShow(bool rebuildColumns) {
  const int scrolled = verticalScrollBar()->value();
  // A search keeps its result until the operator searches again.
  if (list_.view() != viewSearch) list_.reset(list_.view());
  if (rebuildColumns) {
    model_->showColumns();
    const std::vector<int>& widths = widths_[std::size_t(list_.view())];
    // A column without a stored width gets 140, so a widths list that is empty or shorter than the
    // view's columns is accepted.
    for (int column = 0; column < model_->columnCount(); ++column) {
      setColumnWidth(column, column < int(widths.size()) ? widths[std::size_t(column)] : 140);
    }
    // The views may differ in their number of columns: a sort by column 7 falls back to column 0
    // in a view that has six.
    if (list_.settings().sortColumn >= model_->columnCount()) list_.settings().sortColumn = 0;
  }
  // Asked before the rows change: the dialog is modal.
  const QString searchText = list_.view() == viewSearch ? hooks_.askText(QStringLiteral("Text to search for")) : QString();
  model_->beginRebuild();
  bool filled = true;
  if (list_.view() == viewActive) filled = fillActive();
  if (list_.view() == viewWaiting) filled = fillWaiting();
  // The distance from viewFinished is the log's number: 0 for the finished log, 1 for the failed
  // one.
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

// Returns false when the list is locked elsewhere, which makes fileLogShow note a pending rebuild.
// A backend without a list counts as filled, since trying again would not help.
bool CFileLogWnd::fillActive() {
  ActiveFiles* files = backend_.filesInWork();
  if (!files) return true;
  const auto lock = backend_.tryLockFilesInWork();
  if (!lock.owns_lock()) return false;
  std::vector<File*> ordered;
  ordered.reserve(files->size());
  for (const auto& file : files->records()) ordered.push_back(file.get());
  // The records are sorted through pointers, so the backend's own order is untouched. Project
  // codes compare without case and names decide between equal codes; sorting by position leaves
  // the order of the records as it is.
  if (list_.settings().grouping && !list_.settings().sortByPosition) {
    std::stable_sort(ordered.begin(), ordered.end(), [](const File* a, const File* b) {
      if (const int code = a->projectCode.compare(b->projectCode, Qt::CaseInsensitive); code != 0) return code < 0;
      return a->name.compare(b->name, Qt::CaseInsensitive) < 0;
    });
  }
  for (File* file : ordered) {
    // Set here too, for files that did not come through insertFile; their destructors then report
    // to deleteFile as well.
    file->hasRow = true;
    list_.insertFile(*file, int(list_.size()));
  }
  return true;
}

void CFileLogWnd::fillLog(int log) {
  // The view shows what it read now: a later line sets the changed flag again.
  backend_.takeLogChanged(log);
  std::vector<QStringList> lines = backend_.logLines(log);
  // Field 1 is the grouping key, and a line too short to have it sorts as an empty text. The sort
  // is stable, so lines with the same key stay in the order of the log.
  if (list_.settings().grouping) {
    std::stable_sort(lines.begin(), lines.end(), [](const QStringList& a, const QStringList& b) {
      return a.value(1).compare(b.value(1), Qt::CaseInsensitive) < 0;
    });
  }
  for (const QStringList& fields : lines) list_.insertLogLine(fields);
}

// Must run after `list_` was reset, as fileLogShow does, because it frees removed entries that old
// rows could still point at. Returns false, with the change flag left set, when the list is busy.
bool CFileLogWnd::fillWaiting() {
  waitFilesType* waiting = backend_.waitingFiles();
  if (!waiting) return true;
  std::unique_lock lock(waiting->mutex(), std::try_to_lock);
  if (!lock.owns_lock()) return false;
  for (WaitFile* entry : waiting->entries()) list_.insertWaitFile(*entry);
  // Removed entries are freed only now that no row points at them.
  waiting->purgeRemoved();
  // Cleared while the lock is still held, so that a change made after this read sets the flag anew
  // and timerPass sees it.
  waiting->clearViewChanged();
  return true;
}

// Adds the row if it contains `needle`, which must be in lower case already. False means that the
// list is full, whether or not this row would match: with a capacity of 500 and 500 rows found,
// the next row examined ends the search and brings the message.
bool CFileLogWnd::addMatch(const QString& rowText, const QString& needle, const QString& list, std::size_t capacity) {
  if (list_.size() >= capacity) return false;
  if (!rowText.toLower().contains(needle)) return true;
  // Surplus cells are cut and missing ones padded so that the list's name lands in the last
  // column, where searchListOf reads it back.
  QStringList columns = rowText.split(QLatin1Char('\t')).mid(0, MonitorRow::columnCount - 1);
  while (columns.size() < MonitorRow::columnCount - 1) columns << QString();
  list_.insertLogLine(columns << list);
  return true;
}

// Goes through the files in work, the waiting entries and then the two log files, until all are
// read or the list is full. Result rows carry texts and no pointers, so they may outlive the files
// they name; filesOfResults and waitFilesOfResults find the objects again when a command needs
// them.
void CFileLogWnd::search(const QString& text) {
  list_.settings().grouping = false;
  list_.settings().filterBySelection = false;
  list_.reset(viewSearch);
  const QString needle = text.toLower();
  const std::size_t capacity = backend_.logCapacity();
  bool room = true;
  if (ActiveFiles* files = backend_.filesInWork()) {
    // Waits for the lock instead of trying it, because no later pass would make up for a list left
    // out. It is released before the waiting list is locked.
    const ActiveFilesLock lock = files->lock();
    for (const auto& file : files->records()) {
      const ActiveStatus status = getActiveStatusText(*file, 0.0, {});
      // The tabs give seven cells: time, project code, name, folder, state, text and an empty one.
      // The time must be formatted as in filesOfResults, which compares this very text.
      const QString row = monitorTimeText(file->created) +
                          platform::formatText("\t%s\t%s\t%s\t%s\t%s\t", file->projectCode, file->name, file->folder,
                                               status.stateName ? *status.stateName : QString(), status.text);
      // Stores and tests the answer in one step; a false `room` also skips the lists that follow.
      if (!(room = addMatch(row, needle, QStringLiteral("Active"), capacity))) break;
    }
  }
  if (waitFilesType* waiting = backend_.waitingFiles(); waiting && room) {
    const std::lock_guard lock(waiting->mutex());
    int visited = 0;
    for (const WaitFile* entry : waiting->entries()) {
      if (++visited % 200 == 0) debugLog("serach insert wait %i", visited);
      // The waiting entries have no state or text, so the closing tabs keep their cells empty.
      // waitFilesOfResults compares the time in this same format.
      const QString row = waitTimeText(entry->time) +
                          platform::formatText("\t%s\t%s\t%s\t\t\t", entry->projectCode, entry->name, entry->folder);
      if (!(room = addMatch(row, needle, QStringLiteral("Waiting"), capacity))) break;
    }
  }
  for (int log = 0; log < 2 && room; ++log) {
    // The log file itself is read, not the lines logLines gives to the view. A log that cannot be
    // opened is passed over and the search goes on with the next.
    QFile file(backend_.logPath(log));
    if (!file.open(QIODevice::ReadOnly)) continue;
    while (room && !file.atEnd()) {
      // Trimming takes off the line end and with it any empty fields at the end of the line;
      // addMatch pads those again.
      QStringList fields = QString::fromUtf8(file.readLine()).trimmed().split(QLatin1Char('\t'));
      // A failed line names its fail file before its reason; the columns the other way round.
      if (log == 1 && fields.size() > 5) fields.swapItemsAt(4, 5);
      room = addMatch(fields.join(QLatin1Char('\t')), needle, log == 0 ? QStringLiteral("Finished") : QStringLiteral("Failed"),
                      capacity);
    }
  }
  if (!room) {
    hooks_.message(platform::formatText(
        "Not all found items are shown in window restrict your search or or increase options->misc->Maximum number "
        "of items in failed, finished and search log window current value is %lu",
        static_cast<unsigned long>(capacity)));
  }
}

// Empties the shown list, or with `all` every list together with the program logs and the
// temporary files. In the search view without `all` nothing is deleted and no question is asked,
// as just the result rows go.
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
    list_.reset(shown);
    return;
  }
  if (!hooks_.askYesNo(question)) return;
  // No row may point at what is freed next.
  list_.reset(shown);
  // For example, the finished view without `all` clears log 0 alone and leaves the other lists.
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

// The arrow is hidden in the active view when it is sorted by position, since no column decides
// the order there. Column and direction are set even then, so they are right once the arrow
// returns.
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
  // 0 is the mark for "no timer": restartTimer then has nothing to kill, and adaptPeriod changes
  // the period without starting the timer.
  timerId_ = 0;
}

void CFileLogWnd::restartTimer() {
  // startTimer adds a new timer with an id of its own, so without this the old one would go on
  // firing beside it.
  if (timerId_ != 0) killTimer(timerId_);
  timerId_ = startTimer(periodMs_);
}

void CFileLogWnd::timerEvent(QTimerEvent* event) {
  // The table's base class has timers of its own, for instance for scrolling while dragging; their
  // events must be passed on to it.
  if (event->timerId() == timerId_) {
    timerPass();
    return;
  }
  QTableView::timerEvent(event);
}

// Gives the rate since the last sample taken for this file. The first call stores a sample and
// gives 0; a later one with 500000 bytes more after 1000 ms gives 500.
double CFileLogWnd::rateOf(const File& file, qint64 now) {
  const std::uint64_t bytes = file.bytesDone.load();
  auto [sample, fresh] = rates_.try_emplace(&file, RateSample{bytes, now, 0.0});
  // With no time passed the division would be by zero, and with a byte count below the sample the
  // unsigned difference would wrap around. In both cases sample and rate stay as they were.
  if (!fresh && now > sample->second.ms && bytes >= sample->second.bytes) {
    // Bytes per millisecond are kilobytes per second.
    sample->second.kbPerSecond = double(bytes - sample->second.bytes) / double(now - sample->second.ms);
    sample->second.bytes = bytes;
    sample->second.ms = now;
  }
  return sample->second.kbPerSecond;
}

// Gives the rows in sight as a first row and an end that is not included, with one row to spare
// below. Of 50 rows with 10 to 29 in sight it gives {10, 31}. rowAt answers -1 below the last row,
// so a list of 5 rows that does not fill the window gives {0, 5} and an empty one {0, 0}.
std::pair<int, int> CFileLogWnd::refreshRange() const {
  const int rows = int(list_.size());
  const int top = std::max(0, rowAt(0));
  const int bottom = rowAt(viewport()->height() - 1);
  return {top, std::min(rows, (bottom < 0 ? rows - 1 : bottom) + 2)};
}

// Fills the status codes of the waiting rows in sight. Rows scrolled into sight later, or missed
// because the list was busy, get theirs on a following timer pass.
void CFileLogWnd::showWaitCodes() {
  waitFilesType* waiting = backend_.waitingFiles();
  FlowModel* model = backend_.flowModel();
  if (!waiting || !model) return;
  std::unique_lock lock(waiting->mutex(), std::try_to_lock);
  if (!lock.owns_lock()) return;
  const auto [top, last] = refreshRange();
  for (int row = top; row < last; ++row) {
    const MonitorRow& shown = list_.row(std::size_t(row));
    // The text is made once for a row and then kept until the list is rebuilt, which saves asking
    // the flow model on every pass.
    if (shown.kind != MonitorRow::Kind::waitFile || shown.detailShown) continue;
    list_.setDetail(std::size_t(row), waitCodesColumn, waitCodesText(*static_cast<const WaitFile*>(shown.object), *model));
  }
}

// One refresh of the shown view; false when a busy list kept it from being brought up to date. A
// search result is left alone, the logs are read again after a change, the waiting list is rebuilt
// when it changed, and the active view updates its visible rows in place.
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
    // A rebuild that missed the lock has emptied the list without filling it, so it is repeated
    // here even if nothing has changed since.
    if (rebuildPending_ || (waiting && waiting->viewChanged())) fileLogShow(false);
    showWaitCodes();
    adaptPeriod(elapsed.elapsed());
    return !rebuildPending_;
  }
  if (shown != viewActive) return true;
  // Held to the end of the pass, because the rows refreshed below point at File objects. Without a
  // list there is nothing to lock and the pass goes on.
  const auto lock = backend_.tryLockFilesInWork();
  if (backend_.filesInWork() && !lock.owns_lock()) return false;
  // fillActive tries the same lock again on this thread, so it must be a lock that its holder can
  // take a second time.
  if (rebuildPending_) fileLogShow(false);
  if (ActiveFiles* files = backend_.filesInWork()) {
    // The function given here answers a project code with the first file in work that has it, case
    // ignored, or with null when none is left.
    list_.relinkGroups([files](const QString& code) -> const void* {
      for (const auto& file : files->records()) {
        if (file->projectCode.compare(code, Qt::CaseInsensitive) == 0) return file.get();
      }
      return nullptr;
    });
  }
  const auto [top, last] = refreshRange();
  if (logNextPass_) debugLog("logwindow ontimer pos %i , last %i", top, last);
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  // The row count is tested again on every turn, since the range was worked out before the rows
  // were touched.
  for (int row = top; row < last && row < int(list_.size()); ++row) {
    const MonitorRow& shownRow = list_.row(std::size_t(row));
    if (shownRow.kind == MonitorRow::Kind::socketTransfer) {
      list_.setDetail(std::size_t(row), activeStatusColumn, socketProgress(*static_cast<const CSocketSendData*>(shownRow.object)));
    }
    if (shownRow.kind != MonitorRow::Kind::file) continue;
    list_.refreshFile(std::size_t(row), rateOf(*static_cast<const File*>(shownRow.object), now));
  }
  // Sorting waits until the loop is done, as it would move rows under the running index and leave
  // some without their refresh.
  if (list_.resortPending()) sortRows();
  adaptPeriod(elapsed.elapsed());
  logNextPass_ = false;
  return true;
}

// Lets MonitorList choose the period from the time the last pass took. The timer is restarted only
// if it runs, so a pass made while it is off does not switch it on.
void CFileLogWnd::adaptPeriod(qint64 elapsedMs) {
  const int period = MonitorList::nextRefreshPeriod(elapsedMs);
  if (period == periodMs_) return;
  debugLog("monitor window update time %lu timer reset to %lu from %lu", static_cast<unsigned long>(elapsedMs),
           static_cast<unsigned long>(period), static_cast<unsigned long>(periodMs_));
  periodMs_ = period;
  if (timerId_ != 0) restartTimer();
}

// Opens or closes a group row and ignores rows of other kinds. Closing needs nothing beyond
// toggleGroup; opening adds the files directly in the active view and rebuilds the list in the
// others.
void CFileLogWnd::activateRow(int row) {
  if (row < 0 || row >= int(list_.size()) || list_.row(std::size_t(row)).kind != MonitorRow::Kind::group) return;
  auto* group = static_cast<monitorRowType*>(list_.row(std::size_t(row)).object);
  if (!list_.toggleGroup(std::size_t(row))) return;
  if (!group->expanded || list_.view() != viewActive) {
    if (group->expanded) fileLogShow(false);
    return;
  }
  // The group's files go just below it, without rebuilding the list.
  ActiveFiles* files = backend_.filesInWork();
  const auto lock = backend_.tryLockFilesInWork();
  if (!files || !lock.owns_lock()) {
    // With the list busy, the group is already marked as open but its files are missing, so the
    // next pass rebuilds the view. If there is no list, nothing is left pending.
    rebuildPending_ = files != nullptr;
    return;
  }
  for (const auto& file : files->records()) {
    if (file->state() == fileUploading || file->state() == fileDownloading) continue;
    if (file->projectCode.compare(group->code, Qt::CaseInsensitive) == 0) list_.insertFile(*file);
  }
  sortRows();
}

// Decides which commands a row offers. runCommand asks it again before acting, so a command left
// out here cannot run from that row at all. While the scheduler runs, waiting entries and groups
// offer nothing, and neither do files that have a template.
std::vector<CFileLogWnd::Command> CFileLogWnd::menuFor(int row) const {
  if (row < 0 || row >= int(list_.size())) return {};
  const MonitorRow& shown = list_.row(std::size_t(row));
  const bool running = backend_.schedulerRunning();
  if (list_.view() == viewSearch) {
    // The list of the results decides, as its own view would.
    const QString list = searchListOf(row);
    if (list == QLatin1String("Failed")) return {commandExtract, commandReinsert, commandExplore, commandOpen};
    if (list == QLatin1String("Waiting")) return running ? std::vector<Command>{} : std::vector{commandDelete, commandExtract, commandOpen};
    if (list != QLatin1String("Active")) return {};
    ActiveFiles* files = backend_.filesInWork();
    if (!files) return {};
    const ActiveFilesLock lock = files->lock();
    // A result row is text, so its file is looked up for its present state; a file that has left
    // the list since the search offers no commands.
    const std::vector<File*> found = filesOfResults({row});
    if (found.empty()) return {};
    const File& file = *found.front();
    // The same conditions as for a row of the active view at the end of this method; the two
    // places must be changed together.
    if (file.state() == fileDownloadInterrupted || (running && file.fileTemplate())) return {};
    std::vector<Command> commands{commandDelete, commandExtract, commandExplore, commandOpen};
    if (file.state() == fileWaiting) commands.push_back(commandActivate);
    return commands;
  }
  if (list_.view() == viewWaiting) {
    if (running) return {};
    return {commandDelete, commandExtract, commandOpen};
  }
  if (list_.view() == viewFailed) {
    if (shown.kind != MonitorRow::Kind::logEntry) return {};
    return {commandExtract, commandReinsert, commandExplore, commandOpen};
  }
  if (list_.view() != viewActive) return {};
  if (shown.kind == MonitorRow::Kind::group) return running ? std::vector<Command>{} : std::vector{commandDelete};
  if (shown.kind != MonitorRow::Kind::file) return {};
  const auto& file = *static_cast<const File*>(shown.object);
  if (file.state() == fileDownloadInterrupted) return {};
  if (running && file.fileTemplate()) return {};
  std::vector<Command> commands{commandDelete, commandExtract, commandExplore, commandOpen};
  if (file.state() == fileWaiting) commands.push_back(commandActivate);
  return commands;
}

void CFileLogWnd::contextMenuEvent(QContextMenuEvent* event) {
  const int row = rowAt(event->pos().y());
  // searchListOf gives an empty text when the selected results come from different lists. The
  // operator is told so, where a row without commands simply opens no menu.
  if (row >= 0 && list_.view() == viewSearch && searchListOf(row).isEmpty()) {
    hooks_.showStatus(QStringLiteral("All files selected in search window must come from the same list"));
    return;
  }
  const std::vector<Command> commands = menuFor(row);
  if (commands.empty()) return;
  QMenu menu(this);
  for (const Command command : commands) menu.addAction(QString::fromLatin1(commandText(command)))->setData(int(command));
  if (const QAction* chosen = menu.exec(event->globalPos())) runCommand(Command(chosen->data().toInt()), row);
}

bool CFileLogWnd::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    // The hint belongs to the empty area below the last row; over a row the table's own handling
    // of tool tips applies.
    if (rowAt(help->pos().y()) < 0) {
      QToolTip::showText(help->globalPos(), QStringLiteral("file list"), viewport());
      return true;
    }
  }
  return QTableView::viewportEvent(event);
}

// The selection goes before the clicked row, which counts only when nothing is selected: with rows
// 7 and 3 selected a click on row 5 gives 3 and 7. A negative `clicked` without a selection gives
// no rows.
std::vector<int> CFileLogWnd::selectedRowsOr(int clicked) const {
  std::vector<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  if (rows.empty() && clicked >= 0) rows.push_back(clicked);
  return rows;
}

void CFileLogWnd::runCommand(Command command, int clicked) {
  // The menu runs its own event loop, so timer passes go on while it is open and the row may have
  // changed or gone by now. The command is therefore compared with what the row offers at this
  // moment.
  const std::vector<Command> offered = menuFor(clicked);
  if (std::find(offered.begin(), offered.end(), command) == offered.end()) return;
  if (list_.view() == viewSearch) {
    const QString list = searchListOf(clicked);
    // These results have no object behind their rows and need the lookup in runOnResults. Results
    // of the failed log carry their fail file as text and go on below like lines of the failed
    // view.
    if (list == QLatin1String("Active") || list == QLatin1String("Waiting")) {
      runOnResults(command, clicked, list);
      return;
    }
  }
  switch (command) {
    case commandDelete:
      deleteRows(clicked);
      return;
    case commandExtract:
      extractRows(clicked);
      return;
    case commandOpen:
      if (const QString path = pathOfRow(clicked); !path.isEmpty()) hooks_.openPath(path);
      return;
    case commandReinsert:
      reinsertRows(clicked);
      return;
    case commandExplore: {
      const MonitorRow& row = list_.row(std::size_t(clicked));
      // The cast holds because menuFor offers this command just for log lines and file rows, and
      // active search results were sent to runOnResults above.
      const QString failFile = row.kind == MonitorRow::Kind::logEntry ? failFileOf(row)
                                                                     : static_cast<const File*>(row.object)->failFile.path();
      // The fail file's folder; nothing for a bare name.
      if (failFile.contains(QLatin1Char('/'))) hooks_.openPath(QFileInfo(failFile).path());
      return;
    }
    case commandActivate: {
      std::vector<File*> files;
      for (const int row : selectedRowsOr(clicked)) {
        // A selection may include group rows, whose object is a monitorRowType and must not be
        // cast to File.
        if (list_.row(std::size_t(row)).kind == MonitorRow::Kind::file) {
          files.push_back(static_cast<File*>(list_.row(std::size_t(row)).object));
        }
      }
      backend_.activateFromWait(files);
      return;
    }
  }
}

void CFileLogWnd::deleteRows(int clicked) {
  const MonitorRow& row = list_.row(std::size_t(clicked));
  if (row.kind == MonitorRow::Kind::group) {
    deleteGroup(*static_cast<const monitorRowType*>(row.object));
    return;
  }
  std::vector<File*> files;
  std::vector<WaitFile*> waiting;
  QStringList names;
  for (const int index : selectedRowsOr(clicked)) {
    const MonitorRow& selected = list_.row(std::size_t(index));
    if (selected.kind == MonitorRow::Kind::file) {
      files.push_back(static_cast<File*>(selected.object));
      names << files.back()->name;
    } else if (selected.kind == MonitorRow::Kind::waitFile) {
      waiting.push_back(static_cast<WaitFile*>(selected.object));
      names << waiting.back()->name;
    }
  }
  if (!confirmDelete(names)) return;
  backend_.deleteFilesInWork(files);
  backend_.deleteWaitingFiles(waiting);
  // Rows of files in work are taken away through deleteFile when the files are destroyed. The rows
  // of waiting entries go with this rebuild, in which fillWaiting also frees the removed entries.
  if (!waiting.empty()) fileLogShow(false);
}

// Two files are asked about as "Delete a.pdf,b.pdf?". An empty list counts as a refusal without a
// question, for example when the selection holds no file.
bool CFileLogWnd::confirmDelete(const QStringList& names) {
  if (names.isEmpty()) return false;
  const QString question = names.size() > maxNamedFiles
                               ? platform::formatText("Delete %i files?", int(names.size()))
                               : QStringLiteral("Delete ") + names.join(QLatin1Char(',')) + QLatin1Char('?');
  return hooks_.askYesNo(question);
}

// Gives the name of the list that all the chosen results come from. The null text stands for "no
// row seen yet", so the first row sets the name and the first row that differs ends with an empty
// answer.
QString CFileLogWnd::searchListOf(int clicked) const {
  QString list;
  for (const int row : selectedRowsOr(clicked)) {
    const QString& from = list_.row(std::size_t(row)).columns[7];
    if (!list.isNull() && from != list) return {};
    list = from;
  }
  return list;
}

// Finds the files behind search results by name, folder and creation time, the last compared as
// the text the search wrote. The caller must hold the list's lock for the call and for as long as
// it uses the pointers. Results whose file has gone are left out, so the answer can be shorter
// than `rows`.
std::vector<File*> CFileLogWnd::filesOfResults(const std::vector<int>& rows) const {
  std::vector<File*> found;
  ActiveFiles* files = backend_.filesInWork();
  if (!files) return found;
  for (const int row : rows) {
    const MonitorRow& result = list_.row(std::size_t(row));
    for (const auto& file : files->records()) {
      if (file->name == result.columns[2] && file->folder == result.columns[3] &&
          monitorTimeText(file->created) == result.columns[0]) {
        found.push_back(file.get());
        break;
      }
    }
  }
  return found;
}

// The counterpart for waiting entries, under the same rule: the caller holds the mutex of the
// waiting list while it calls and while it uses the entries.
std::vector<WaitFile*> CFileLogWnd::waitFilesOfResults(const std::vector<int>& rows) const {
  std::vector<WaitFile*> found;
  waitFilesType* waiting = backend_.waitingFiles();
  if (!waiting) return found;
  for (const int row : rows) {
    const MonitorRow& result = list_.row(std::size_t(row));
    for (WaitFile* entry : waiting->entries()) {
      if (entry->name == result.columns[2] && entry->folder == result.columns[3] &&
          waitTimeText(entry->time) == result.columns[0]) {
        found.push_back(entry);
        break;
      }
    }
  }
  return found;
}

void CFileLogWnd::runOnResults(Command command, int clicked, const QString& list) {
  const std::vector<int> rows = selectedRowsOr(clicked);
  const std::vector<int> clickedOnly{clicked};
  std::vector<std::pair<QString, QString>> sources;  // path and name of each
  if (list == QLatin1String("Active")) {
    ActiveFiles* files = backend_.filesInWork();
    if (!files) return;
    // Held across the command, so that no file found goes meanwhile.
    const ActiveFilesLock lock = files->lock();
    // Open and explore act on the clicked result, the other commands on the whole selection.
    const std::vector<File*> found = filesOfResults(command == commandOpen || command == commandExplore ? clickedOnly : rows);
    if (found.empty()) return;
    QStringList names;
    for (const File* file : found) {
      names << file->name;
      // Path and name are copied while the lock is held, so the extraction after it does not touch
      // the File objects any more.
      sources.emplace_back(file->tempName, file->name);
    }
    switch (command) {
      case commandDelete:
        if (confirmDelete(names)) backend_.deleteFilesInWork(found);
        break;
      case commandActivate:
        backend_.activateFromWait(found);
        break;
      case commandOpen:
        hooks_.openPath(found.front()->tempName);
        break;
      case commandExplore:
        if (found.front()->failFile.path().contains(QLatin1Char('/'))) hooks_.openPath(QFileInfo(found.front()->failFile).path());
        break;
      // Extraction needs nothing here beyond the sources collected above, and it follows once the
      // lock is released.
      default:
        break;
    }
  } else {
    waitFilesType* waiting = backend_.waitingFiles();
    if (!waiting) return;
    const std::lock_guard lock(waiting->mutex());
    const std::vector<WaitFile*> found = waitFilesOfResults(command == commandOpen ? clickedOnly : rows);
    if (found.empty()) return;
    QStringList names;
    for (const WaitFile* entry : found) {
      names << entry->name;
      sources.emplace_back(entry->getBackupPath(), entry->name);
    }
    if (command == commandDelete && confirmDelete(names)) backend_.deleteWaitingFiles(found);
    if (command == commandOpen) hooks_.openPath(found.front()->getBackupPath());
  }
  // The copies are made after the lock.
  if (command == commandExtract) copyToChosenFolder(sources);
}

// Deletes the files of one project code from the waiting list and from the files in work,
// whichever of them is shown. In both parts the pointers are collected under the lock and handed
// to the backend after its release.
void CFileLogWnd::deleteGroup(const monitorRowType& group) {
  if (!hooks_.askYesNo(QStringLiteral("Delete all files with this Project Code?"))) return;
  // A copy, because `group` belongs to a row and the deletions below may take that row away.
  const QString code = group.code;
  if (waitFilesType* waiting = backend_.waitingFiles()) {
    std::vector<WaitFile*> entries;
    {
      const std::lock_guard lock(waiting->mutex());
      for (WaitFile* entry : waiting->entries()) {
        if (entry->projectCode.compare(code, Qt::CaseInsensitive) == 0) entries.push_back(entry);
      }
    }
    debugLog("CFileLogWnd::OnItemRClick deleteting all waiting files with pc %s", code);
    backend_.deleteWaitingFiles(entries);
  }
  if (ActiveFiles* files = backend_.filesInWork()) {
    std::vector<File*> doomed;
    {
      const ActiveFilesLock lock = files->lock();
      for (const auto& file : files->records()) {
        // Interrupted downloads are spared, in line with menuFor, which offers no commands for
        // them.
        if (file->state() != fileDownloadInterrupted && file->projectCode.compare(code, Qt::CaseInsensitive) == 0) {
          doomed.push_back(file.get());
        }
      }
    }
    debugLog("CFileLogWnd::OnItemRClick deleteting all active files with pc %s", code);
    backend_.deleteFilesInWork(doomed);
  }
  fileLogShow(false);
}

// Gives an empty path for rows without a file of their own, such as groups and socket transfers,
// and for rows outside the list; copyToChosenFolder skips empty paths.
QString CFileLogWnd::pathOfRow(int row) const {
  if (row < 0 || row >= int(list_.size())) return {};
  const MonitorRow& shown = list_.row(std::size_t(row));
  if (shown.kind == MonitorRow::Kind::file) return fileText(shown, [](const File& file) { return file.tempName.path(); });
  if (shown.kind == MonitorRow::Kind::waitFile) return static_cast<const WaitFile*>(shown.object)->getBackupPath();
  // A failed line's fail file.
  if (shown.kind == MonitorRow::Kind::logEntry) return failFileOf(shown);
  return {};
}

const QString& CFileLogWnd::failFileOf(const MonitorRow& line) const {
  // A search shows a failed line's reason before its fail file, as "Action"
  // and "Destination".
  return line.columns[list_.view() == viewSearch ? 5 : 4];
}

// Reads one text of a file under the lock. The result is returned by value and stays usable after
// the lock is gone. `text` is a plain function pointer, so a lambda passed here cannot capture
// anything.
QString CFileLogWnd::fileText(const MonitorRow& shown, QString (*text)(const File&)) const {
  ActiveFiles* files = backend_.filesInWork();
  if (!files) return {};
  const ActiveFilesLock lock = files->lock();
  return text(*static_cast<const File*>(shown.object));
}

// Unlike pathOfRow this does not test the range, so `row` must be a row of the list.
QString CFileLogWnd::nameOfRow(int row) const {
  const MonitorRow& shown = list_.row(std::size_t(row));
  switch (shown.kind) {
    case MonitorRow::Kind::file:
      return fileText(shown, [](const File& file) -> QString { return file.name; });
    case MonitorRow::Kind::waitFile:
      return static_cast<const WaitFile*>(shown.object)->name;
    case MonitorRow::Kind::logEntry:
      return shown.columns[2];
    default:
      return {};
  }
}

// Moves the fail files of the chosen log lines back to the folder and name the lines give: a line
// for a.pdf in /in puts its fail file at /in/a.pdf, whatever the fail file is called. Lines whose
// fail file is missing, or whose target exists already, are passed over and not counted.
void CFileLogWnd::reinsertRows(int clicked) {
  unsigned moved = 0;
  for (const int row : selectedRowsOr(clicked)) {
    const MonitorRow& shown = list_.row(std::size_t(row));
    if (shown.kind != MonitorRow::Kind::logEntry || !QFileInfo::exists(failFileOf(shown))) continue;
    if (moveInto(failFileOf(shown), shown.columns[3], shown.columns[2])) ++moved;
  }
  hooks_.showStatus(moved == 0 ? QStringLiteral("No files moved") : platform::formatText("%u files moved", moved));
}

void CFileLogWnd::extractRows(int clicked) {
  // The paths are read under the files' lock (workers rename temporary
  // copies), the copies made after it.
  std::vector<std::pair<QString, QString>> sources;
  {
    ActiveFiles* files = backend_.filesInWork();
    // pathOfRow and nameOfRow take this lock again for file rows; holding it around the loop makes
    // the paths and names belong to one state of the list. Without a list an empty lock stands in.
    ActiveFilesLock lock = files ? files->lock() : ActiveFilesLock();
    for (const int row : selectedRowsOr(clicked)) sources.emplace_back(pathOfRow(row), nameOfRow(row));
  }
  copyToChosenFolder(sources);
}

void CFileLogWnd::copyToChosenFolder(const std::vector<std::pair<QString, QString>>& sources) {
  const QString folder = hooks_.chooseFolder(QStringLiteral("Copy selected files to folder"));
  // A cancelled folder choice ends the command without a status message.
  if (folder.isEmpty()) return;
  unsigned copied = 0;
  for (const auto& [source, name] : sources) {
    // Sources that have no path or have vanished since they were collected are skipped, and the
    // status message counts the copies that were completed.
    if (!source.isEmpty() && QFileInfo::exists(source) && copyInto(source, folder, name)) ++copied;
  }
  hooks_.showStatus(copied == 0 ? QStringLiteral("No files copied") : platform::formatText("%u files copied", copied));
}

// Stores the widths on screen under the shown view. The stored list does not grow here: columns
// beyond its length are not kept and get the default width at the next rebuild of the columns.
void CFileLogWnd::keepWidths() {
  std::vector<int>& widths = widths_[std::size_t(list_.view())];
  for (int column = 0; column < model_->columnCount() && column < int(widths.size()); ++column) {
    widths[std::size_t(column)] = columnWidth(column);
  }
}

void CFileLogWnd::applyMonitorSettings(const MonitorSettings& settings, const ColumnWidths& widths) {
  // Set before the rebuild, which takes its widths from here. keepWidths is left out on purpose of
  // order: it would write the widths on screen over the ones just given.
  widths_ = widths;
  list_.settings().ascending = settings.sortAscending != 0;
  list_.settings().sortColumn = settings.sortColumn;
  list_.settings().grouping = settings.groupByProject != 0;
  // Also corrects a sort column that the shown view does not have, by setting it to 0.
  fileLogShow(true);
}

MonitorSettings CFileLogWnd::monitorSettings() const {
  const auto& settings = list_.settings();
  return {settings.ascending ? 1 : 0, settings.sortColumn, settings.grouping ? 1 : 0};
}

// widths_ holds a view's widths as of the last keepWidths, so the shown view is measured now and
// laid over a copy. The other views keep the widths they had when they were left.
ColumnWidths CFileLogWnd::columnWidths() const {
  ColumnWidths widths = widths_;
  std::vector<int>& shown = widths[std::size_t(list_.view())];
  for (int column = 0; column < model_->columnCount() && column < int(shown.size()); ++column) {
    shown[std::size_t(column)] = columnWidth(column);
  }
  return widths;
}

}  // namespace gui
