// The rows of the monitor list, without widgets: the Active view's files and
// socket transfers and the Waiting view's wait files, optionally grouped
// under one header row per project code, filtered by the selected folders
// and sorted by a column. The list changes by single rows (a file comes,
// goes, changes its state); only a view change rebuilds it.
//
// A file's row holds the file's published side (model/files/FileStatus.h) and is
// made and refreshed from its records, with no lock; the removal of a file's
// row comes by the file's id. The files the engine announces (code 4) and
// takes away (code 7) are queued and shown in batches by `flush`, so that
// the engine's sender never waits for the view; the queue is the list's, so
// a removal finds a file that is still queued. A sorted list stays sorted as
// a batch comes: each row goes where the sort would put it, so the whole
// list is sorted again only when a shown text of the sort column changed.
// The other rows point at the objects they show
// (socket transfers, wait files); such an object's row is taken out
// (removeObject) before the object is freed, and wait-file rows are made
// under the wait list's lock (the caller's). GUI thread only.
#pragma once

#include "gui/monitor/MonitorRowTexts.h"
#include "model/files/FileStatus.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class FolderNode;
struct WaitFile;

namespace gui {

enum MonitorView : int { viewActive = 0, viewFinished = 1, viewFailed = 2, viewWaiting = 3, viewSearch = 4 };
// The Active view's "Misc" column and the Waiting view's "Status Codes".
constexpr int activeStatusColumn = 5;
constexpr int waitCodesColumn = 4;

// A project code's header row.
struct monitorRowType {
  static constexpr int kind = 10;
  QString code;
  bool expanded = false;
  bool inserted = false;
  FileId firstFile = 0;  // the first file inserted under it; 0: none
};

struct MonitorRow {
  enum class Kind : std::uint8_t { file, socketTransfer, waitFile, logEntry, group };
  static constexpr int columnCount = int(MonitorRowTexts::count);

  // The small fields first, in one word: a row for every file shown.
  Kind kind;
  bool detailShown = false;  // a wait file's status codes are in column 4
  int state = 0;             // a file's state as shown
  void* object = nullptr;    // transfer, WaitFile, monitorRowType; a log entry's row is its own object; null for a file
  MonitorRowTexts columns{};
  const QString* stateName = nullptr;  // a file's state name as shown
  std::int64_t time = 0;               // sort key of column 0
  std::shared_ptr<const PublishedFile> file = nullptr;  // a file's row: what the file publishes

  // What the row shows, one address per object: the file's published side or the object.
  const void* key() const { return file ? static_cast<const void*>(file.get()) : object; }
  // The project code the row is grouped and sorted by: column 1 (a group
  // shows its sign there, a transfer its requester, and neither is kept twice).
  const QString& projectCode() const;
};

// Told of every change of the rows, before and after (a table model over the list).
class MonitorListObserver {
 public:
  virtual ~MonitorListObserver() = default;
  virtual void rowsAboutToBeInserted(int first, int last) = 0;
  virtual void rowsInserted() = 0;
  virtual void rowsAboutToBeRemoved(int first, int last) = 0;
  virtual void rowsRemoved() = 0;
  virtual void rowsAboutToBeReordered() = 0;
  virtual void rowsReordered() = 0;
  virtual void aboutToBeReset() = 0;
  virtual void reset() = 0;
  virtual void rowChanged(int row) = 0;
};

class MonitorList {
 public:
  struct Settings {
    bool grouping = false;
    bool ascending = true;
    int sortColumn = 0;
    bool sortByPosition = false;
    bool filterBySelection = false;
  };

  // The refresh period after a pass of `elapsedMs`.
  static int nextRefreshPeriod(std::int64_t elapsedMs);
  // Column headings of a view.
  static std::vector<QString> columnHeadings(int view);

  explicit MonitorList(int view = viewActive) : view_(view) {}

  void setObserver(MonitorListObserver* observer) { observer_ = observer; }
  int view() const { return view_; }
  // Empties the rows (group rows expanded stay known, collapsed go) for a new view.
  void reset(int view);
  Settings& settings() { return settings_; }
  const Settings& settings() const { return settings_; }
  void setSelectedFolders(std::vector<const FolderNode*> folders) { selectedFolders_ = std::move(folders); }

  // A file's row from its last record (position -1: below its group or at
  // the end); false when filtered out, in a collapsed group or already listed.
  bool insertFile(std::shared_ptr<const PublishedFile> file, int position = -1);
  bool insertSocketFile(void* transfer, const QString& startTime, const QString& requester, const QString& name,
                        const QString& target);
  bool insertWaitFile(WaitFile& file);
  // A line of the finished or failed log, or a search result (its texts in
  // column order); its row holds copies only.
  bool insertLogLine(const QStringList& fields);
  // Every row of the object goes; the positions it had, highest first.
  std::vector<std::size_t> removeObject(const void* object);
  // Every row of the file goes; the positions it had, highest first.
  std::vector<std::size_t> removeFile(FileId file);
  // Code 4 and code 7 as they come: held until the next `flush`, which
  // takes the removed rows out and puts at most `maxFiles` of the queued
  // ones in (in their order; the rest wait for the next), one observer
  // notification per run of neighbouring rows.
  void queueFile(std::shared_ptr<const PublishedFile> file);
  void queueRemoval(FileId file);
  bool hasQueued() const { return !queued_.empty() || !queuedRemovals_.empty(); }
  // What a flush did, for the trace: the rows removed (position, file) and
  // the rows inserted within the first 100.
  struct Flushed {
    std::vector<std::pair<std::size_t, FileId>> removed;
    std::vector<std::pair<int, FileId>> insertedNearTop;
  };
  Flushed flush(std::size_t maxFiles = std::numeric_limits<std::size_t>::max());

  // The file's state name and status text again, from its last record;
  // true when the row changed.
  // With grouping, a file that starts or ends uploading or downloading moves
  // (taken out and put in again).
  bool refreshFile(std::size_t row, double kbPerSecond);
  // A text the refresh computed for a row (a transfer's progress, a wait
  // file's status codes); the row is marked as showing its detail.
  void setDetail(std::size_t row, int column, const QString& text);
  // Groups whose first file left: dropped unless `projectInWork` names the
  // id of a file in work with the group's project code (0: none).
  template <class HasFileOf>
  void relinkGroups(HasFileOf projectInWork);

  // Expands or collapses a group row; the files of an expanded group are the caller's to insert.
  bool toggleGroup(std::size_t row);
  // A header click: the same column turns the direction, another sorts ascending.
  void headerClicked(int column);
  // Whether `sort` orders the rows at all (the heading shows its mark): not
  // the Active view's rows in their positions.
  bool sorts() const { return !(view_ == viewActive && settings_.sortByPosition); }
  // A sort column the view does not have becomes the first.
  void fitSortColumn();
  void sort();
  bool resortPending() const { return resortPending_; }

  const std::vector<std::unique_ptr<MonitorRow>>& rows() const { return rows_; }
  std::size_t size() const { return rows_.size(); }
  const MonitorRow& row(std::size_t index) const { return *rows_[index]; }
  std::ptrdiff_t indexOf(const void* object) const;
  std::ptrdiff_t indexOfFile(FileId file) const;
  // Where the last row was inserted.
  int lastInsertedRow() const { return lastInserted_; }
  bool relinkPending() const { return relinkGroups_; }
  const std::vector<std::unique_ptr<monitorRowType>>& groups() const { return groups_; }

 private:
  void insertRow(int position, std::unique_ptr<MonitorRow> row);
  // The file's row, or null when it is filtered out or already listed.
  std::unique_ptr<MonitorRow> makeFileRow(const std::shared_ptr<const PublishedFile>& file,
                                          const FileStatus& status);
  // The queued removals, by runs of neighbouring rows from the bottom.
  void flushRemovals(Flushed& flushed);
  // The rows made for the end of the list, in one notification.
  void appendRows(std::vector<std::unique_ptr<MonitorRow>>& rows, Flushed& flushed);
  // The rows made for a sorted list, each where the sort puts it (after
  // its equals, in their order), one notification per run.
  void insertSorted(std::vector<std::unique_ptr<MonitorRow>>& rows, Flushed& flushed);
  bool less(const MonitorRow& a, const MonitorRow& b) const;
  void forgetGroupFile(FileId file);
  // The file leaves the queue of code 4, if it is there.
  void dropQueued(FileId file);
  void eraseRow(std::size_t index);
  monitorRowType* groupRow(int& position, const QString& code, const QString& timeText,
                           const QString& projectName = {});
  bool passesFilter(const FolderNode* folder, const QString& folderText) const;
  void fillFileRow(MonitorRow& row, const PublishedFile& file, const FileStatus& status);
  // Column 0 of a file's row: the files of one second (a burst's) share one text.
  const QString& timeText(const SystemTime& time);
  // A file's status text, sharing the buffer of the last one made when equal:
  // the files of a burst wait or fail alike, and their rows are made one after another.
  const QString& sharedStatusText(const QString& text);
  bool lessActive(const MonitorRow& a, const MonitorRow& b) const;
  bool lessWaiting(const MonitorRow& a, const MonitorRow& b) const;
  int compareColumns(const MonitorRow& a, const MonitorRow& b) const;

  int view_;
  Settings settings_;
  std::vector<std::unique_ptr<MonitorRow>> rows_;
  std::vector<std::unique_ptr<monitorRowType>> groups_;
  monitorRowType* currentGroup_ = nullptr;
  std::vector<const FolderNode*> selectedFolders_;
  bool resortPending_ = false;
  bool relinkGroups_ = false;
  MonitorListObserver* observer_ = nullptr;
  std::unordered_set<const void*> listed_;  // the objects that have a row
  // The files that have a row. Open addressing: no block of its own per
  // file, as the nodes of an unordered_map would be (a row for every file in work).
  QHash<FileId, const MonitorRow*> fileRows_;
  // Code 4 in arrival order (a file removed while queued is null) and where
  // each is: its place counted from the first file ever queued, of which
  // `queuedTaken_` were taken from the front.
  std::deque<std::shared_ptr<const PublishedFile>> queued_;
  std::unordered_map<FileId, std::size_t> queuedAt_;
  std::size_t queuedTaken_ = 0;
  std::unordered_set<FileId> queuedRemovals_;
  int lastInserted_ = -1;
  std::int64_t lastTimeKey_ = 0;  // the second of lastTimeText_
  QString lastTimeText_;
  QString lastStatusText_;
};

template <class HasFileOf>
void MonitorList::relinkGroups(HasFileOf projectInWork) {
  if (!settings_.grouping || !relinkGroups_) return;
  relinkGroups_ = false;
  for (std::size_t i = groups_.size(); i-- > 0;) {
    monitorRowType* group = groups_[i].get();
    if (group->firstFile != 0) continue;
    if (const FileId first = projectInWork(group->code); first != 0) {
      group->firstFile = first;
      continue;
    }
    removeObject(group);
    if (currentGroup_ == group) currentGroup_ = nullptr;
    groups_.erase(groups_.begin() + std::ptrdiff_t(i));
  }
}

}  // namespace gui
