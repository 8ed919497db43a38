// The active-files list: every file in work, in the order it entered, owned
// here, with the active-files lock that guards the list and the state of its
// files.
//
// The flow model owns the list (FlowModel::activeFiles): its files point at
// the model's templates and folders, and the model's own operations
// (queueing, the status-code list, files.xml) take its lock. Lock order:
// Quorvane mutex, folder lock, active-files lock, log lock; the active-files
// lock before any list lock and before the CSave lock. It is recursive.
//
// Beside the list it keeps the files of each state grouped by their current
// action (template and action index, list order within a group; the groups'
// links live in the records, see ActionGroup.h), a count per state, and a
// timer index (activation tick). Picking the next file of a state looks once
// at each group, so its cost follows the number of actions that have files in
// that state, not the number of files; the timer walk costs what the due
// files cost.
#pragma once

#include "model/files/ActionGroup.h"
#include "model/files/File.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <utility>
#include <vector>

using ActiveFilesLock = std::unique_lock<std::recursive_mutex>;

// Confirmed uploads to Quorvane, remembered for "rememberuploads" (ms) so
// that a file that arrives after its twin was confirmed does not wait for it
// (engine/upload/SimilarUpload.h).
struct RememberedUploads {
  struct Entry {
    const FolderNode* folder;  // where the confirmed file came from
    QString projectCode;
    QString pageText;  // its item code
    std::uint64_t tick;  // when it was confirmed
  };
  std::list<Entry> entries;
  std::int64_t keepMs = 60'000;
};

// Leaves the active-files lock early.
void unlockActiveFiles(ActiveFilesLock& lock);

class ActiveFiles {
 public:
  ActiveFiles() = default;
  ~ActiveFiles();
  ActiveFiles(const ActiveFiles&) = delete;
  ActiveFiles& operator=(const ActiveFiles&) = delete;

  // Enters the list's lock for the guard's lifetime.
  [[nodiscard]] ActiveFilesLock lock() const { return ActiveFilesLock(mutex_); }
  std::recursive_mutex& mutex() const { return mutex_; }

  // Everything below: under the active-files lock.

  // Appends the record (it keeps its state; queue it separately) and
  // publishes its status. The record is given the buffers of the previous
  // record's folder, project code, package id (guid) and the folders of its
  // temporary name and fail file when its texts are equal, and the buffer of
  // its own name for the name part of those two paths (FilePath::shareParts).
  File& append(std::unique_ptr<File> file);
  // Gives `message` the buffer of the last message set when equal (else
  // keeps it as the last): the files that fail alike hold one text.
  void shareMessage(QString& message);
  // Takes the record off the list and hands it back (its destructor posts
  // the removal of its monitor row by id, and waits for nothing).
  std::unique_ptr<File> take(File& file);
  // Empties the list, handing back every record in list order.
  std::vector<std::unique_ptr<File>> takeAll();

  std::size_t size() const { return files_.size(); }
  bool empty() const { return files_.empty(); }
  File& at(std::size_t index) const { return *files_[index]; }
  // A deque: the oldest files leave first, and taking one moves only the
  // records before it, not the thousands after it.
  using Records = std::deque<std::unique_ptr<File>>;
  const Records& records() const { return files_; }
  // The files of these ids that are on the list, in list order.
  std::vector<File*> filesWithIds(const std::vector<FileId>& ids) const;
  // Position in the list; -1 when the record is not on it.
  std::ptrdiff_t indexOf(const File& file) const;
  std::size_t countInState(int state) const { return counts_[bucket(state)]; }
  // The files in `state`, in list order.
  std::vector<File*> filesInState(int state) const;

  // Calls `visit(File&)` with the first file (in list order) of each group
  // of the files in `state` that share their current action, the groups in
  // no particular order; nothing for a state outside 0 to 20. The pick of a
  // worker's next file (model/flow/NextActiveFile.h) looks at these alone.
  template <class Visit>
  void forEachGroupHead(int state, Visit&& visit) const {
    if (bucket(state) == std::size_t(fileStateCount)) return;
    for (const auto& [key, files] : byAction_[std::size_t(state)]) visit(*files.first());
  }
  // True when `a` entered the list before `b` (both on this list).
  static bool listedBefore(const File& a, const File& b) { return a.listSequence_ < b.listSequence_; }

  // --- timer queue ---
  // The earliest activation tick of the timed files (File::noActivation: none).
  std::uint64_t nextActivationTick() const;
  // The timer walk: every file in state 7 or 10 with wait type 1, 9 or 10
  // whose activation tick is not later than `now` is activated
  // (File::activateFromTimer). Returns how many were.
  int activateDueFiles(std::uint64_t now);

  // The confirmed uploads of this list's files.
  RememberedUploads& rememberedUploads() { return rememberedUploads_; }

 private:
  friend class File;
  // A current action as the file names it: its template (null for a failed
  // file) and its action index. Keyed so, not by the action record, the groups
  // stay right when a template's actions or their priorities are edited.
  using ActionKey = std::pair<const templateType*, int>;
  using ActionGroups = std::pmr::map<ActionKey, ActionGroup>;
  using TimerKey = std::pair<std::uint64_t, std::uint64_t>;  // activation tick, list sequence

  static std::size_t bucket(int state);
  static ActionKey actionKey(const File& file);
  void addToGroup(File& file);
  void removeFromGroup(File& file);
  void stateChanging(File& file, int newState);
  void actionChanging(File& file, templateType* newTemplate, int newIndex);
  void timerChanging(File& file, std::uint64_t newTick);

  mutable std::recursive_mutex mutex_;
  Records files_;  // ascending listSequence_
  // The entries of the groups and the timers come from this pool rather than
  // one heap block each; declared before the indexes, it outlives them.
  std::pmr::unsynchronized_pool_resource indexEntries_;
  // Per state 0 to 20, and one count for all other states.
  std::array<std::size_t, fileStateCount + 1> counts_{};
  // Per state 0 to 20; no empty groups.
  std::pmr::vector<ActionGroups> byAction_ = std::pmr::vector<ActionGroups>(fileStateCount, &indexEntries_);
  std::pmr::map<TimerKey, File*> timers_{&indexEntries_};
  // The folder, project code and package id of the last file appended: the
  // next file of the same folder, project or package shares their buffers
  // (see append).
  QString recentFolder_;
  QString recentProjectCode_;
  QString recentGuid_;
  QString recentTempFolder_;
  QString recentFailFolder_;
  QString recentMessage_;  // the last message set (File::setText), the same way
  RememberedUploads rememberedUploads_;
  std::uint64_t nextSequence_ = 1;
};
