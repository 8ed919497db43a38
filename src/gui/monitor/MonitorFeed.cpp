/*
 * Reads the backend's lists into the rows of the shown view and keeps the visible ones current.
 * fill picks the reader for the view once the list is empty; refresh asks the window's rebuild
 * hook for a new fill when a log or the wait list changed, and updates the details of visible rows
 * alone. What the files published is collected under the lists' locks and worked on after they are
 * released. The wait list's lock is only tried, and a failed try stays noted in rebuildPending_
 * until a later fill succeeds.
 */
#include "gui/monitor/MonitorFeed.h"

#include "app/Logs.h"
#include "engine/socket/SocketSendData.h"
#include "gui/monitor/MonitorTexts.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/flow/FlowModel.h"
#include "model/quorvane/WaitFiles.h"
#include "platform/Clock.h"

#include <QDateTime>

#include <algorithm>

namespace gui {

MonitorFeed::MonitorFeed(MonitorList& list, FrameBackend& backend, const MonitorMenu::Hooks& hooks, View view)
    : list_(list), backend_(backend), hooks_(hooks), view_(std::move(view)) {}

// "%.0f%% processed of %llu bytes (%.0f kb/s)" of a socket transfer; a reply
// whose length is not known yet counts as 0 bytes.
QString MonitorFeed::socketProgress(const CSocketSendData& request) {
  const std::uint64_t total = request.replyLength() == ~std::uint64_t{0} ? 0 : request.replyLength();
  const std::uint64_t started = request.startTick();
  // A start tick of 0 means the transfer has not begun; without this case the whole tick count
  // would pass for elapsed time.
  const std::uint64_t elapsed = started == 0 ? 0 : platform::tickCount() - started;
  return uploadProgressText(request.bytesSent(), total, elapsed);
}

QString MonitorFeed::askSearchText() const {
  if (list_.view() != viewSearch || !hooks_.askText) return {};
  return hooks_.askText(QStringLiteral("Text to search for"));
}

std::optional<MonitorSearchInput> MonitorFeed::fill(const QString& searchText) {
  bool filled = true;
  if (list_.view() == viewActive) fillActive();
  if (list_.view() == viewWaiting) filled = fillWaiting();
  // The logs are numbered 0 for finished and 1 for failed, so viewFailed must stay the value right
  // after viewFinished.
  if (list_.view() == viewFinished || list_.view() == viewFailed) fillLog(list_.view() - viewFinished);
  // A list busy just now is read on the next pass.
  rebuildPending_ = !filled;
  if (searchText.isEmpty()) return std::nullopt;
  return searchInput(searchText);
}

std::vector<std::shared_ptr<const PublishedFile>> MonitorFeed::filesToShow() {
  std::vector<std::shared_ptr<const PublishedFile>> shown;
  ActiveFiles* files = backend_.filesInWork();
  if (!files) return shown;
  // The sender of a removal holds neither lock while it posts, so the window
  // may wait for them; it holds them only to collect what the files published.
  if (FlowModel* model = backend_.flowModel()) {
    lockedPtrList<File>& resumable = model->resumeFiles();
    const std::lock_guard lock(resumable.mutex());
    for (File* file : resumable.snapshot()) {
      // The mark is set for each file collected, even one that the list's filter or a collapsed
      // group then leaves without a row.
      file->hasRow = true;
      shown.push_back(file->published());
    }
  }
  // The resumable files' lock went with the block above, so the two locks are not held together
  // here.
  const ActiveFilesLock lock = files->lock();
  shown.reserve(shown.size() + files->size());
  for (const auto& file : files->records()) {
    file->hasRow = true;
    shown.push_back(file->published());
  }
  return shown;
}

FileId MonitorFeed::fileOfProject(const QString& code) {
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

void MonitorFeed::fillActive() {
  std::vector<std::shared_ptr<const PublishedFile>> files = filesToShow();
  if (list_.settings().grouping && !list_.settings().sortByPosition) {
    std::vector<std::pair<std::shared_ptr<const FileStatus>, std::shared_ptr<const PublishedFile>>> ordered;
    ordered.reserve(files.size());
    // std::move is only a cast, and both arguments are evaluated before the pair is built, so
    // file->status() still finds its file. Sorting by this one status per file keeps the
    // comparison consistent even if a newer one is published meanwhile.
    for (auto& file : files) ordered.emplace_back(file->status(), std::move(file));
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
      if (const int code = a.first->projectCode.compare(b.first->projectCode, Qt::CaseInsensitive); code != 0) return code < 0;
      return a.first->name.compare(b.first->name, Qt::CaseInsensitive) < 0;
    });
    for (std::size_t i = 0; i < files.size(); ++i) files[i] = std::move(ordered[i].second);
  }
  for (auto& file : files) list_.insertFile(std::move(file), int(list_.size()));
}

void MonitorFeed::fillLog(int log) {
  // The view shows what it read now: a later line sets the changed flag again.
  backend_.takeLogChanged(log);
  std::vector<QStringList> lines = backend_.logLines(log);
  if (list_.settings().grouping) {
    // insertLogLine appends at the end, so the lines of one project must come together to land
    // under their group row. The stable sort keeps their order in the log, and value(1) is empty
    // for a line with too few fields.
    std::stable_sort(lines.begin(), lines.end(), [](const QStringList& a, const QStringList& b) {
      return a.value(1).compare(b.value(1), Qt::CaseInsensitive) < 0;
    });
  }
  for (const QStringList& fields : lines) list_.insertLogLine(fields);
}

bool MonitorFeed::fillWaiting() {
  waitFilesType* waiting = backend_.waitingFiles();
  if (!waiting) return true;
  // The window does not wait for a thread that holds the list: a busy lock returns false, and fill
  // notes that a rebuild is due.
  std::unique_lock lock(waiting->mutex(), std::try_to_lock);
  if (!lock.owns_lock()) return false;
  // Rows keep the address of their entry, so the list must have been emptied before this point;
  // purgeRemoved below would otherwise free entries that old rows still point at.
  for (WaitFile* entry : waiting->entries()) list_.insertWaitFile(*entry);
  // Removed entries are freed only now that no row points at them.
  waiting->purgeRemoved();
  waiting->clearViewChanged();
  return true;
}

MonitorSearchInput MonitorFeed::searchInput(const QString& text) {
  // Both settings go off before the reset, so that no result is put under a group or dropped by
  // the folder filter.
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
    {
      const ActiveFilesLock lock = files->lock();
      published.reserve(files->size());
      for (const auto& file : files->records()) published.push_back(file->published());
    }
    // Their texts read the files' actions, which only this thread may do while processing runs.
    for (const auto& file : published) {
      const std::shared_ptr<const FileStatus> record = file->status();
      const ActiveStatus status = getActiveStatusText(*record, file->bytesDone.load(), platform::tickCount(), 0.0, {});
      // The fields are joined by tabs in the order of the Search view's first six headings: the
      // state name stands under Action, the status text under Destination.
      input.activeRows << monitorTimeText(record->created) +
                              platform::formatText("\t%s\t%s\t%s\t%s\t%s\t", record->projectCode, record->name,
                                                   record->folder, status.stateName ? *status.stateName : QString(),
                                                   status.text);
    }
  }
  return input;
}

void MonitorFeed::tellIfCut(const MonitorSearchResult& found) const {
  if (!found.full || !hooks_.message) return;
  hooks_.message(platform::formatText(
      "Not all found items are shown in window restrict your search or or increase options->misc->Maximum number "
      "of items in failed, finished and search log window current value is %lu",
      static_cast<unsigned long>(found.capacity)));
}

// The first call for a file only stores a sample and gives 0. Later ones divide the growth since
// the sample by its age: 5,000,000 bytes in 2,500 ms give 2,000 kB/s. If no time has passed, which
// would divide by zero, or the count went down, the last rate is returned and the sample stays.
double MonitorFeed::rateOf(const PublishedFile& file, std::int64_t now) {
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

void MonitorFeed::showWaitCodes() {
  waitFilesType* waiting = backend_.waitingFiles();
  FlowModel* model = backend_.flowModel();
  if (!waiting || !model) return;
  std::unique_lock lock(waiting->mutex(), std::try_to_lock);
  if (!lock.owns_lock()) return;
  const auto [top, last] = view_.visibleRows();
  for (int row = top; row < last; ++row) {
    const MonitorRow& shown = list_.row(std::size_t(row));
    if (shown.kind != MonitorRow::Kind::waitFile || shown.detailShown) continue;
    list_.setDetail(std::size_t(row), waitCodesColumn, waitCodesText(*static_cast<const WaitFile*>(shown.object), *model));
  }
}

bool MonitorFeed::refresh() {
  const int shown = list_.view();
  if (shown == viewFinished || shown == viewFailed) {
    if (backend_.takeLogChanged(shown - viewFinished)) view_.rebuild();
    return true;
  }
  if (shown == viewWaiting) {
    waitFilesType* waiting = backend_.waitingFiles();
    // The rebuild is expected to run fill, which sets rebuildPending_ anew; if the lock was busy
    // again, the return value below tells the caller so.
    if (rebuildPending_ || (waiting && waiting->viewChanged())) view_.rebuild();
    showWaitCodes();
    return !rebuildPending_;
  }
  if (shown != viewActive) return true;
  if (rebuildPending_) view_.rebuild();
  if (backend_.filesInWork()) {
    // Groups whose first file was removed need another one of their project; fileOfProject looks
    // it up.
    list_.relinkGroups([this](const QString& code) { return fileOfProject(code); });
  }
  const auto [top, last] = view_.visibleRows();
  if (logNextPass_) debugLog("logwindow ontimer pos %i , last %i", top, last);
  const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
  // The size is read again on each turn because refreshFile may take a row out, as when an ended
  // transfer goes back into a collapsed group.
  for (int row = top; row < last && row < int(list_.size()); ++row) {
    const MonitorRow& shownRow = list_.row(std::size_t(row));
    if (shownRow.kind == MonitorRow::Kind::socketTransfer) {
      list_.setDetail(std::size_t(row), activeStatusColumn, socketProgress(*static_cast<const CSocketSendData*>(shownRow.object)));
    }
    if (shownRow.kind != MonitorRow::Kind::file) continue;
    list_.refreshFile(std::size_t(row), rateOf(*shownRow.file, now));
  }
  if (list_.resortPending()) view_.sort();
  logNextPass_ = false;
  return true;
}

void MonitorFeed::activateRow(int row) {
  if (row < 0 || row >= int(list_.size()) || list_.row(std::size_t(row)).kind != MonitorRow::Kind::group) return;
  // The record belongs to the list's groups, not to the row, so the pointer stays good while
  // toggleGroup erases rows.
  auto* group = static_cast<monitorRowType*>(list_.row(std::size_t(row)).object);
  if (!list_.toggleGroup(std::size_t(row))) return;
  // toggleGroup has already taken out the rows of a collapsed group. In the other views an opened
  // one needs a full rebuild, where reset keeps the expanded groups open.
  if (!group->expanded || list_.view() != viewActive) {
    if (group->expanded) view_.rebuild();
    return;
  }
  // The group's files go just below it, without rebuilding the list.
  for (auto& file : filesToShow()) {
    const std::shared_ptr<const FileStatus> status = file->status();
    if (status->state == fileUploading || status->state == fileDownloading) continue;
    if (status->projectCode.compare(group->code, Qt::CaseInsensitive) == 0) list_.insertFile(std::move(file));
  }
  view_.sort();
}

void MonitorFeed::clear(bool all) {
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
    view_.stopSearch();
    list_.reset(shown);
    return;
  }
  if (!hooks_.askYesNo(question)) return;
  // No row may point at what is freed next.
  view_.stopSearch();
  list_.reset(shown);
  // With `all` set, each list is cleared whatever view is shown; otherwise just the one on screen.
  // The rebuild at the end fills the view from what is left.
  if (all || shown == viewActive) backend_.clearFilesInWork();
  if (all || shown == viewWaiting) backend_.clearWaitingFiles();
  if (all || shown == viewFinished) backend_.clearLog(0);
  if (all || shown == viewFailed) backend_.clearLog(1);
  if (all) backend_.clearProgramLogsAndTemp();
  view_.rebuild();
}

}  // namespace gui
