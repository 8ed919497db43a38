/*
 * Holds the monitor's rows in display order and tells an observer before and after rows come, go
 * or are reordered. fileRows_ finds file rows by id and listed_ knows the objects of the other
 * rows, so both must change together with rows_. Files come in singly through insertFile, or wait
 * in a queue until flush adds them in batches after the queued removals. Changes that may break
 * the order set resortPending_, which sort clears; while it is unset in a sorted list, flush and
 * indexOfFile can use binary search. Group records live in groups_ and can outlast their rows.
 */
#include "gui/monitor/MonitorList.h"

#include "gui/monitor/MonitorTexts.h"
#include "model/files/File.h"
#include "model/flow/FolderNode.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/quorvane/WaitFiles.h"
#include "platform/Clock.h"

#include <algorithm>
#include <utility>

namespace gui {
namespace {

constexpr int activeStateColumn = 2;

// Case-insensitive, as QString::compare: ASCII folded here (the sorts of
// 100,000 rows spend their time in this), anything else by Qt.
int compareText(const QString& a, const QString& b) {
  const qsizetype common = std::min(a.size(), b.size());
  const QChar* left = a.constData();
  const QChar* right = b.constData();
  for (qsizetype i = 0; i < common; ++i) {
    char16_t x = left[i].unicode();
    char16_t y = right[i].unicode();
    if (x == y) continue;
    // The characters so far were equal apart from case, so letting Qt compare the whole strings
    // gives the result for the rest as well.
    if (x >= 0x80 || y >= 0x80) return a.compare(b, Qt::CaseInsensitive);
    if (x >= u'A' && x <= u'Z') x = char16_t(x + 32);
    if (y >= u'A' && y <= u'Z') y = char16_t(y + 32);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Packs a time into one number that sorts as the time does: 28 December 2026, 23:58:58 becomes
// 20261228235858. Fourteen digits need the 64-bit type. Anything finer than a second is left out,
// so times within one second are equal.
std::int64_t timeKey(const SystemTime& time) {
  return ((((std::int64_t(time.year) * 100 + time.month) * 100 + time.day) * 100 + time.hour) * 100 + time.minute) * 100 +
         time.second;
}

bool isTransfer(int state) { return state == fileUploading || state == fileDownloading; }

// Uploading files first, then downloading ones, then the rest (as each row
// showed its state last).
int rankOf(const MonitorRow& row) {
  if (row.kind != MonitorRow::Kind::file) return 2;
  return row.state == fileUploading ? 0 : row.state == fileDownloading ? 1 : 2;
}

QString groupText(const monitorRowType& group) {
  return (group.expanded ? QStringLiteral("- ") : QStringLiteral("+ ")) + group.code;
}

// The place in this array is the sort order of the search results. A name not in it gets 4, after
// the known ones.
int searchListIndex(const QString& list) {
  static const QString lists[] = {QStringLiteral("Active"), QStringLiteral("Finished"), QStringLiteral("Failed"),
                                  QStringLiteral("Waiting")};
  return int(std::find(std::begin(lists), std::end(lists), list) - std::begin(lists));
}

}  // namespace

// A group row's second column starts with its "+ " or "- " mark, so the bare code is taken from
// the record. A socket transfer keeps its requester in that column and counts as having no code.
// The static empty string gives the returned reference something lasting to point at.
const QString& MonitorRow::projectCode() const {
  static const QString none;
  if (kind == Kind::group) return object ? static_cast<const monitorRowType*>(object)->code : none;
  return kind == Kind::socketTransfer ? none : columns[1];
}

// Stretches the period as the given time grows, so that slow passes can run less often: 99 ms
// gives 500 ms, 100 ms already 2,000, and anything from 2,000 ms on gives 30,000.
int MonitorList::nextRefreshPeriod(std::int64_t elapsedMs) {
  if (elapsedMs < 100) return 500;
  if (elapsedMs < 500) return 2'000;
  if (elapsedMs < 1'000) return 5'000;
  if (elapsedMs < 2'000) return 10'000;
  return 30'000;
}

// The order here is the index order of a row's columns, and compareColumns relies on it by number,
// so moving a heading means changing the row fillers and the comparisons too. Search takes the
// default case: the Finished headings plus Log.
std::vector<QString> MonitorList::columnHeadings(int view) {
  const QString time = QStringLiteral("Time"), code = QStringLiteral("Project Code"), name = QStringLiteral("Filename"),
                folder = QStringLiteral("Folder");
  switch (view) {
    case viewActive:
      return {time, code, QStringLiteral("Status"), name, folder, QStringLiteral("Misc")};
    case viewFinished:
      return {time, code, name, folder, QStringLiteral("Action"), QStringLiteral("Destination"), QStringLiteral("Status Code")};
    case viewFailed:
      return {time, code, name, folder, QStringLiteral("Fail file"), QStringLiteral("Fail Reason")};
    case viewWaiting:
      return {time, code, name, folder, QStringLiteral("Status Codes")};
    default:
      return {time,   code, name, folder, QStringLiteral("Action"), QStringLiteral("Destination"), QStringLiteral("Status Code"),
              QStringLiteral("Log")};
  }
}

// The position must lie between 0 and the row count. The file lookup keeps the row's plain
// address, which stays valid when rows_ grows or is reordered because rows_ holds pointers. Even a
// row put in the right place sets resortPending_; insertSorted avoids that for batches.
void MonitorList::insertRow(int position, std::unique_ptr<MonitorRow> row) {
  if (observer_) observer_->rowsAboutToBeInserted(position, position);
  if (row->kind == MonitorRow::Kind::file) {
    fileRows_.emplace(row->file->id(), row.get());
  } else {
    listed_.insert(row->object);
  }
  rows_.insert(rows_.begin() + position, std::move(row));
  lastInserted_ = position;
  if (observer_) observer_->rowsInserted();
  resortPending_ = true;
}

void MonitorList::eraseRow(std::size_t index) {
  if (observer_) observer_->rowsAboutToBeRemoved(int(index), int(index));
  if (rows_[index]->kind == MonitorRow::Kind::file) {
    fileRows_.remove(rows_[index]->file->id());
  } else {
    listed_.erase(rows_[index]->object);
  }
  rows_.erase(rows_.begin() + std::ptrdiff_t(index));
  if (observer_) observer_->rowsRemoved();
}

void MonitorList::reset(int view) {
  if (observer_) observer_->aboutToBeReset();
  view_ = view;
  rows_.clear();
  listed_.clear();
  fileRows_.clear();
  // Only the Active view shows files; a removal queued had its row cleared now.
  if (view != viewActive) {
    // Queued files are numbered in the order they came, and queuedTaken_ counts those already out
    // of the queue, so clearing counts as taking and no number is given twice.
    queuedTaken_ += queued_.size();
    queued_.clear();
    queuedAt_.clear();
  }
  queuedRemovals_.clear();
  currentGroup_ = nullptr;
  // Expanded groups are kept so that the rebuilt view shows them open; collapsed ones are freed.
  // currentGroup_ was cleared first because it may point at one of these.
  std::erase_if(groups_, [](const std::unique_ptr<monitorRowType>& group) { return !group->expanded; });
  for (auto& group : groups_) {
    group->inserted = false;
    group->firstFile = 0;
  }
  relinkGroups_ = false;
  resortPending_ = false;
  if (observer_) observer_->reset();
}

// Wait files and log lines come without a folder node and pass null, so they match by path text.
// With the filter on and no folder selected, nothing passes.
bool MonitorList::passesFilter(const FolderNode* folder, const QString& folderText) const {
  if (!settings_.filterBySelection) return true;
  return std::any_of(selectedFolders_.begin(), selectedFolders_.end(), [&](const FolderNode* selected) {
    return selected == folder || compareText(selected->path(), folderText) == 0;
  });
}

// Finds or creates the project's group and sees that it has a row. The last group is tried first,
// which spares the search for a run of files of one project. When a row is inserted, position
// returns as that row's index; otherwise it is unchanged. Without grouping the result may be null,
// so callers check the setting first.
monitorRowType* MonitorList::groupRow(int& position, const QString& code, const QString& timeText,
                                      const QString& projectName) {
  if (!settings_.grouping) return currentGroup_;
  if (currentGroup_ && compareText(currentGroup_->code, code) == 0) return currentGroup_;
  auto found = std::find_if(groups_.begin(), groups_.end(),
                            [&](const auto& group) { return compareText(group->code, code) == 0; });
  if (found == groups_.end()) {
    // The records are allocated one by one, because rows and currentGroup_ hold their addresses
    // while groups_ may grow.
    groups_.push_back(std::make_unique<monitorRowType>());
    groups_.back()->code = code;
    found = groups_.end() - 1;
  }
  currentGroup_ = found->get();
  if (currentGroup_->inserted) return currentGroup_;
  currentGroup_->inserted = true;
  auto row = std::make_unique<MonitorRow>(MonitorRow{.kind = MonitorRow::Kind::group, .object = currentGroup_});
  row->columns[0] = timeText;
  row->columns[1] = groupText(*currentGroup_);
  row->columns[3] = projectName;
  position = std::clamp(position + 1, 0, int(rows_.size()));
  insertRow(position, std::move(row));
  return currentGroup_;
}

void MonitorList::fillFileRow(MonitorRow& row, const PublishedFile& file, const FileStatus& status) {
  const ActiveStatus shown = getActiveStatusText(status, file.bytesDone.load(), platform::tickCount(), 0.0, {});
  row.columns[0] = timeText(status.created);
  row.columns[1] = status.projectCode;
  row.columns[2] = shown.stateName ? *shown.stateName : QString();
  row.columns[3] = status.name;
  row.columns[4] = status.folder;
  row.columns[5] = sharedStatusText(shown.text);
  // The pointer is kept beside the text so that refreshFile can see a change of state by comparing
  // addresses.
  row.stateName = shown.stateName;
  row.time = timeKey(status.created);
  row.state = status.state;
}

// A file created in the same second as the previous one reuses its text; as QString is implicitly
// shared, their rows then share one buffer.
const QString& MonitorList::timeText(const SystemTime& time) {
  if (timeKey(time) != lastTimeKey_ || lastTimeText_.isEmpty()) {
    lastTimeKey_ = timeKey(time);
    lastTimeText_ = monitorTimeText(time);
  }
  return lastTimeText_;
}

const QString& MonitorList::sharedStatusText(const QString& text) {
  // Assigning only a different text keeps the earlier buffer, so successive rows with equal texts
  // share it.
  if (text != lastStatusText_) lastStatusText_ = text;
  return lastStatusText_;
}

std::unique_ptr<MonitorRow> MonitorList::makeFileRow(const std::shared_ptr<const PublishedFile>& file,
                                                     const FileStatus& status) {
  if (!passesFilter(status.hotFolder, status.folder) || fileRows_.contains(file->id())) return nullptr;
  auto row = std::make_unique<MonitorRow>(MonitorRow{.kind = MonitorRow::Kind::file});
  fillFileRow(*row, *file, status);
  row->file = file;
  return row;
}

// Returns false if the file got no row: it is filtered out, listed already or in a collapsed
// group. Transfers go to the top whatever position is asked for, and outside the groups. A
// position still negative after groupRow means right below the group's row; without grouping, a
// negative one means the end.
bool MonitorList::insertFile(std::shared_ptr<const PublishedFile> file, int position) {
  const std::shared_ptr<const FileStatus> status = file->status();
  std::unique_ptr<MonitorRow> row = makeFileRow(file, *status);
  if (!row) return false;
  const bool transfer = isTransfer(status->state);
  if (settings_.grouping && !transfer) {
    monitorRowType* group = groupRow(position, status->projectCode, monitorTimeText(status->created).trimmed(),
                                     status->projectName);
    if (group->firstFile == 0) group->firstFile = file->id();
    if (!group->expanded) return false;
    if (position < 0) position = int(indexOf(group)) + 1;
  } else if (position < 0) {
    position = int(rows_.size());
  }
  insertRow(transfer ? 0 : std::clamp(position, 0, int(rows_.size())), std::move(row));
  return true;
}

void MonitorList::queueFile(std::shared_ptr<const PublishedFile> file) {
  const FileId id = file->id();
  if (fileRows_.contains(id) || queuedAt_.contains(id)) return;
  // The number is the file's place counted over all that was ever queued: with 3 taken and 2
  // waiting the next gets 5, and 5 - 3 finds it at index 2.
  queuedAt_.emplace(id, queuedTaken_ + queued_.size());
  queued_.push_back(std::move(file));
}

// Dropping the queued entry first means that a file that comes and goes between two flushes gets
// no row.
void MonitorList::queueRemoval(FileId file) {
  dropQueued(file);
  queuedRemovals_.insert(file);
}

void MonitorList::dropQueued(FileId file) {
  if (const auto found = queuedAt_.find(file); found != queuedAt_.end()) {
    // The slot is emptied, not erased, so the files behind it keep their places; flush skips it.
    queued_[found->second - queuedTaken_].reset();
    queuedAt_.erase(found);
  }
}

MonitorList::Flushed MonitorList::flush(std::size_t maxFiles) {
  Flushed flushed;
  flushRemovals(flushed);
  // A sorted list takes each row where the sort puts it; else without
  // grouping a file's row goes to the end (a transfer's to the top) and the
  // next pass sorts.
  const bool sorted = !settings_.grouping && !resortPending_ && sorts();
  std::vector<std::unique_ptr<MonitorRow>> made;
  for (std::size_t taken = 0; taken < maxFiles && !queued_.empty();) {
    std::shared_ptr<const PublishedFile> file = std::move(queued_.front());
    queued_.pop_front();
    ++queuedTaken_;
    if (!file) continue;
    ++taken;
    queuedAt_.erase(file->id());
    const std::shared_ptr<const FileStatus> status = file->status();
    if (!sorted && (settings_.grouping || isTransfer(status->state))) {
      // The rows gathered so far go in first, which keeps the files in the order they were queued
      // before insertFile changes the list.
      appendRows(made, flushed);
      const FileId id = file->id();
      if (insertFile(std::move(file)) && lastInserted_ < 100) flushed.insertedNearTop.emplace_back(lastInserted_, id);
    } else if (std::unique_ptr<MonitorRow> row = makeFileRow(file, *status)) {
      made.push_back(std::move(row));
    }
  }
  if (sorted) {
    insertSorted(made, flushed);
  } else {
    appendRows(made, flushed);
  }
  return flushed;
}

// Merges a batch into a list that must already be in order: sort the batch, find each row's place,
// then insert the rows that share a place as one run, so the observer hears once per run.
// resortPending_ stays unset, as the order holds.
void MonitorList::insertSorted(std::vector<std::unique_ptr<MonitorRow>>& rows, Flushed& flushed) {
  if (rows.empty()) return;
  const auto order = [this](const auto& a, const auto& b) { return less(*a, *b); };
  std::stable_sort(rows.begin(), rows.end(), order);
  // Where each goes among the rows there are; after the equals there, as a
  // stable sort of the list with the batch at its end would put it.
  std::vector<std::size_t> at(rows.size());
  auto from = rows_.begin();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    from = std::upper_bound(from, rows_.end(), rows[i], order);
    at[i] = std::size_t(from - rows_.begin());
  }
  // From the bottom, so that the positions above stay what they were.
  for (std::size_t end = rows.size(); end > 0;) {
    std::size_t begin = end - 1;
    while (begin > 0 && at[begin - 1] == at[end - 1]) --begin;
    // With places 2, 2 and 5 the last run goes in first, at 5; its row ends at 5 + 2 = 7 once the
    // two rows above are in.
    const std::size_t first = at[begin];
    const std::size_t count = end - begin;
    if (observer_) observer_->rowsAboutToBeInserted(int(first), int(first + count - 1));
    for (std::size_t i = begin; i < end; ++i) {
      const FileId id = rows[i]->file->id();
      // Its place once the runs above are in as well.
      if (first + i < 100) flushed.insertedNearTop.emplace_back(int(first + i), id);
      fileRows_.emplace(id, rows[i].get());
    }
    rows_.insert(rows_.begin() + std::ptrdiff_t(first), std::make_move_iterator(rows.begin() + std::ptrdiff_t(begin)),
                 std::make_move_iterator(rows.begin() + std::ptrdiff_t(end)));
    lastInserted_ = int(first + count - 1);
    if (observer_) observer_->rowsInserted();
    end = begin;
  }
  rows.clear();
}

void MonitorList::appendRows(std::vector<std::unique_ptr<MonitorRow>>& rows, Flushed& flushed) {
  if (rows.empty()) return;
  const int first = int(rows_.size());
  const int last = first + int(rows.size()) - 1;
  if (observer_) observer_->rowsAboutToBeInserted(first, last);
  rows_.reserve(rows_.size() + rows.size());
  for (auto& row : rows) {
    const FileId id = row->file->id();
    if (rows_.size() < 100) flushed.insertedNearTop.emplace_back(int(rows_.size()), id);
    fileRows_.emplace(id, row.get());
    rows_.push_back(std::move(row));
  }
  rows.clear();
  lastInserted_ = last;
  if (observer_) observer_->rowsInserted();
  resortPending_ = true;
}

void MonitorList::flushRemovals(Flushed& flushed) {
  if (queuedRemovals_.empty()) return;
  const std::unordered_set<FileId> removals = std::exchange(queuedRemovals_, {});
  for (auto& group : groups_) {
    // A group that loses its first file is marked for relinking, even if that file had no row
    // because the group is collapsed.
    if (group->firstFile == 0 || !removals.contains(group->firstFile)) continue;
    group->firstFile = 0;
    relinkGroups_ = true;
  }
  std::size_t listed = 0;
  for (const FileId file : removals) listed += fileRows_.contains(file) ? 1 : 0;
  std::vector<std::size_t> doomed;
  doomed.reserve(listed);
  for (std::size_t i = 0; i < rows_.size() && doomed.size() < listed; ++i) {
    if (rows_[i]->kind == MonitorRow::Kind::file && removals.contains(rows_[i]->file->id())) doomed.push_back(i);
  }
  // From the bottom, so that the positions above stay what they were.
  for (std::size_t end = doomed.size(); end > 0;) {
    // Neighbouring indexes are joined into one run: 3, 4, 5 and 9 are removed as 9 alone, then 3
    // to 5.
    std::size_t begin = end - 1;
    while (begin > 0 && doomed[begin - 1] + 1 == doomed[begin]) --begin;
    const std::size_t first = doomed[begin], last = doomed[end - 1];
    if (observer_) observer_->rowsAboutToBeRemoved(int(first), int(last));
    for (std::size_t i = last + 1; i-- > first;) {
      fileRows_.remove(rows_[i]->file->id());
      flushed.removed.emplace_back(i, rows_[i]->file->id());
    }
    rows_.erase(rows_.begin() + std::ptrdiff_t(first), rows_.begin() + std::ptrdiff_t(last) + 1);
    if (observer_) observer_->rowsRemoved();
    end = begin;
  }
}

// The row keeps the transfer's address without owning it, and the refresh pass reads through it,
// so the row must go before the transfer is freed.
bool MonitorList::insertSocketFile(void* transfer, const QString& startTime, const QString& requester,
                                   const QString& name, const QString& target) {
  if (listed_.contains(transfer)) return false;
  auto row = std::make_unique<MonitorRow>(MonitorRow{.kind = MonitorRow::Kind::socketTransfer, .object = transfer});
  row->columns = {startTime, requester, QStringLiteral("Uploading to user"), name, target, {}, {}, {}};
  insertRow(0, std::move(row));
  return true;
}

void MonitorList::setDetail(std::size_t row, int column, const QString& text) {
  MonitorRow& shown = *rows_[row];
  // Set even when the text is unchanged, as it tells showWaitCodes that this row needs no further
  // look.
  shown.detailShown = true;
  if (shown.columns[std::size_t(column)] == text) return;
  shown.columns[std::size_t(column)] = text;
  if (observer_) observer_->rowChanged(int(row));
}

bool MonitorList::insertWaitFile(WaitFile& file) {
  if (!passesFilter(nullptr, file.folder) || listed_.contains(&file)) return false;
  const QString time = waitTimeText(file.time);
  int position = int(rows_.size()) - 1;
  if (settings_.grouping) {
    const monitorRowType* group = groupRow(position, file.projectCode, time, file.project ? file.project->name : QString());
    if (!group->expanded) return false;
    // With the group's row at 4 the new row goes in at 5, above files entered earlier; a later
    // sort puts them in order.
    position = int(indexOf(group));
  }
  auto row = std::make_unique<MonitorRow>(MonitorRow{.kind = MonitorRow::Kind::waitFile, .object = &file});
  row->columns = {time, file.projectCode, file.name, file.folder, {}, {}, {}, {}};
  row->time = file.time;
  insertRow(std::clamp(position + 1, 0, int(rows_.size())), std::move(row));
  return true;
}

bool MonitorList::insertLogLine(const QStringList& fields) {
  const QString folder = fields.value(3);
  if (!passesFilter(nullptr, folder)) return false;
  int position = int(rows_.size());
  if (settings_.grouping && !groupRow(position, fields.value(1), fields.value(0))->expanded) return false;
  auto row = std::make_unique<MonitorRow>(MonitorRow{.kind = MonitorRow::Kind::logEntry});
  // A log line has no backend object, so the row's own address serves as its unique key in
  // listed_.
  row->object = row.get();
  for (std::size_t column = 0; column < row->columns.size(); ++column) row->columns.set(column, fields.value(int(column)));
  insertRow(int(rows_.size()), std::move(row));
  return true;
}

void MonitorList::forgetGroupFile(FileId file) {
  // A file of a collapsed group has no row but may be its group's first.
  for (auto& group : groups_) {
    if (group->firstFile != file) continue;
    group->firstFile = 0;
    relinkGroups_ = true;
  }
}

std::vector<std::size_t> MonitorList::removeFile(FileId file) {
  std::vector<std::size_t> removed;
  forgetGroupFile(file);
  dropQueued(file);
  const std::ptrdiff_t index = indexOfFile(file);
  if (index < 0) return removed;
  eraseRow(std::size_t(index));
  removed.push_back(std::size_t(index));
  return removed;
}

std::vector<std::size_t> MonitorList::removeObject(const void* object) {
  std::vector<std::size_t> removed;
  if (!object || !listed_.contains(object)) return removed;
  for (std::size_t i = rows_.size(); i-- > 0;) {
    if (rows_[i]->object != object) continue;
    eraseRow(i);
    removed.push_back(i);
  }
  return removed;
}

std::ptrdiff_t MonitorList::indexOf(const void* object) const {
  const auto found = std::find_if(rows_.begin(), rows_.end(), [object](const auto& row) { return row->object == object; });
  return found == rows_.end() ? -1 : found - rows_.begin();
}

std::ptrdiff_t MonitorList::indexOfFile(FileId file) const {
  const MonitorRow* wanted = fileRows_.value(file);
  if (!wanted) return -1;
  const auto same = [wanted](const auto& row) { return row.get() == wanted; };
  // The binary search is used only while the order is believed to hold; it narrows the rows to
  // those equal to the wanted one, and the address picks it out.
  if (!resortPending_ && sorts()) {
    // In a sorted list among its equals; a list a change put out of order unnoticed is scanned.
    const auto [first, last] = std::equal_range(rows_.begin(), rows_.end(), wanted,
                                                [this](const auto& a, const auto& b) { return less(*a, *b); });
    if (const auto found = std::find_if(first, last, same); found != last) return found - rows_.begin();
  }
  const auto found = std::find_if(rows_.begin(), rows_.end(), same);
  return found == rows_.end() ? -1 : found - rows_.begin();
}

bool MonitorList::refreshFile(std::size_t index, double kbPerSecond) {
  MonitorRow& row = *rows_[index];
  if (row.kind != MonitorRow::Kind::file) return false;
  // These are own references to the file and its status, since removeFile below destroys the row
  // while they are still needed.
  const std::shared_ptr<const PublishedFile> file = row.file;
  const std::shared_ptr<const FileStatus> record = file->status();
  // The rank is taken before and after the new state is stored; a difference means the row now
  // belongs to another part of the list.
  const int rank = rankOf(row);
  row.state = record->state;
  // Uploads and downloads sort first.
  if (rankOf(row) != rank) resortPending_ = true;
  const ActiveStatus status =
      getActiveStatusText(*record, file->bytesDone.load(), platform::tickCount(), kbPerSecond, row.columns[activeStatusColumn]);
  bool changed = false;
  if (status.text != row.columns[activeStatusColumn]) {
    row.columns[activeStatusColumn] = sharedStatusText(status.text);
    if (settings_.sortColumn == activeStatusColumn) resortPending_ = true;
    changed = true;
  }
  // State names are shared strings, so equal pointers mean the same name.
  if (status.stateName == row.stateName) {
    if (changed && observer_) observer_->rowChanged(int(index));
    return changed;
  }
  if (settings_.sortColumn == activeStateColumn) resortPending_ = true;
  const QString* old = row.stateName;
  row.stateName = status.stateName;
  row.columns[activeStateColumn] = status.stateName ? *status.stateName : QString();
  const QString* upload = monitorStateName(fileUploading);
  if (settings_.grouping && (old == upload || old == monitorStateName(fileDownloading) || status.stateName == upload)) {
    // Between the top of the list and its group.
    removeFile(file->id());
    // insertFile places the file anew by its state: a transfer at the top, another below its group
    // row, or nowhere if that group is collapsed. The earlier row and index are no longer valid.
    insertFile(file);
    return true;
  }
  if (observer_) observer_->rowChanged(int(index));
  return true;
}

bool MonitorList::toggleGroup(std::size_t index) {
  if (!settings_.grouping || index >= rows_.size() || rows_[index]->kind != MonitorRow::Kind::group) return false;
  auto& group = *static_cast<monitorRowType*>(rows_[index]->object);
  group.expanded = !group.expanded;
  rows_[index]->columns[1] = groupText(group);
  if (!group.expanded) {
    // The group's rows go; it stays, collapsed.
    for (std::size_t i = rows_.size(); i-- > 0;) {
      const MonitorRow& row = *rows_[i];
      // Transfers and socket rows stay, because they are shown outside the groups.
      const bool member = row.kind != MonitorRow::Kind::group && row.kind != MonitorRow::Kind::socketTransfer &&
                          compareText(row.projectCode(), group.code) == 0 &&
                          !(row.kind == MonitorRow::Kind::file && isTransfer(row.state));
      if (member) eraseRow(i);
    }
  }
  if (observer_) observer_->rowChanged(int(index));
  currentGroup_ = &group;
  return true;
}

void MonitorList::headerClicked(int column) {
  // A new column starts ascending; a second click on the same one turns it round. Either way the
  // order by position ends.
  if (column == settings_.sortColumn) {
    settings_.ascending = !settings_.ascending;
  } else {
    settings_.ascending = true;
    settings_.sortColumn = column;
  }
  settings_.sortByPosition = false;
  sort();
}

void MonitorList::fitSortColumn() {
  // A sort by column 6 of the Finished view would point past the Waiting view's five headings, so
  // it falls back to the time column.
  if (settings_.sortColumn >= int(columnHeadings(view_).size())) settings_.sortColumn = 0;
}

int MonitorList::compareColumns(const MonitorRow& a, const MonitorRow& b) const {
  const int column = settings_.sortColumn;
  // Files and wait files by their times, log lines by their texts.
  if (column == 0 && a.kind != MonitorRow::Kind::logEntry) return a.time < b.time ? -1 : a.time > b.time ? 1 : 0;
  if (view_ == viewActive && column == activeStatusColumn) return 0;
  if (view_ == viewWaiting && column == 4) return 0;
  if (view_ == viewWaiting && column == 2) return compareText(a.columns[2], b.columns[2]);
  // The list a search result comes from: never equal.
  if (view_ == viewSearch && column == 7) return searchListIndex(a.columns[7]) < searchListIndex(b.columns[7]) ? -1 : 1;
  return compareText(a.columns[std::size_t(column)], b.columns[std::size_t(column)]);
}

// The three-way comparison of the Active view (rank, group, column).
bool MonitorList::lessActive(const MonitorRow& a, const MonitorRow& b) const {
  auto compare = [&]() -> int {
    const int rankA = rankOf(a), rankB = rankOf(b);
    // Rank comes before group and column; only rows of rank 2 are grouped, so transfers stay out
    // of their projects.
    if (rankA != rankB) return rankA < rankB ? -1 : 1;
    if (settings_.grouping && rankA == 2) {
      const int code = compareText(a.projectCode(), b.projectCode());
      // A group row precedes the files of its project: never equal.
      if (a.kind == MonitorRow::Kind::group) return code > 0 ? 1 : -1;
      if (b.kind == MonitorRow::Kind::group) return code < 0 ? -1 : 1;
      if (code != 0) return code;
    }
    return compareColumns(a, b);
  };
  const int result = compare();
  return settings_.ascending ? result < 0 : result > 0;
}

bool MonitorList::lessWaiting(const MonitorRow& a, const MonitorRow& b) const {
  auto compare = [&]() -> int {
    if (settings_.grouping) {
      if (const int code = compareText(a.projectCode(), b.projectCode()); code != 0) return code;
      if (a.kind == MonitorRow::Kind::group) return b.kind == MonitorRow::Kind::group ? 0 : -1;
      if (b.kind == MonitorRow::Kind::group) return 1;
    }
    return compareColumns(a, b);
  };
  const int result = compare();
  return settings_.ascending ? result < 0 : result > 0;
}

bool MonitorList::less(const MonitorRow& a, const MonitorRow& b) const {
  if (view_ == viewActive) return lessActive(a, b);
  // The Waiting view and the logs: project code, its group row first, then the column.
  return lessWaiting(a, b);
}

void MonitorList::sort() {
  resortPending_ = false;
  // In the order the files are processed: the rows keep the list's order.
  if (!sorts()) return;
  const auto order = [this](const auto& a, const auto& b) { return less(*a, *b); };
  // A list in order is left as it is: the view need not lay out its rows again.
  if (std::is_sorted(rows_.begin(), rows_.end(), order)) return;
  if (observer_) observer_->rowsAboutToBeReordered();
  // The sort is stable, so equal rows keep their order, which insertSorted reproduces for a batch.
  // Only the pointers move, so the addresses in fileRows_ stay valid.
  std::stable_sort(rows_.begin(), rows_.end(), order);
  if (observer_) observer_->rowsReordered();
}

}  // namespace gui
