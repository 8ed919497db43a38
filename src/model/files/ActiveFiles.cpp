/*
 * Holds the files in work in list order, with three indexes beside them: a count per state, groups
 * by state and action, and timers ordered by activation tick. append() and take() enter a file in
 * them and remove it; stateChanging(), actionChanging() and timerChanging() move it when a field
 * changes. Groups and timers are found through the file's current fields, so a file has to leave
 * its old place before the field is overwritten. List sequences only grow, which keeps `files_`
 * sorted for indexOf().
 */
#include "model/files/ActiveFiles.h"

#include "app/Logs.h"

#include <algorithm>
#include <unordered_set>

void unlockActiveFiles(ActiveFilesLock& lock) {
  if (lock.owns_lock()) lock.unlock();
}

ActiveFiles::~ActiveFiles() {
  // At exit the records go without their rows: the window is gone.
  for (const auto& file : files_) {
    file->list_ = nullptr;
    file->hasRow = false;
  }
}

// States out of range share one extra bucket at the end: with 21 states, both -1 and 30 give 21.
// They are counted but have no groups.
std::size_t ActiveFiles::bucket(int state) {
  return state >= 0 && state < fileStateCount ? std::size_t(state) : std::size_t(fileStateCount);
}

ActiveFiles::ActionKey ActiveFiles::actionKey(const File& file) {
  // Without a template the index names no action: one group for them all.
  return {file.fileTemplate_, file.fileTemplate_ ? file.actionIndex_ : 0};
}

void ActiveFiles::addToGroup(File& file) {
  if (bucket(file.state_) == std::size_t(fileStateCount)) return;
  byAction_[std::size_t(file.state_)][actionKey(file)].insert(file);
}

void ActiveFiles::removeFromGroup(File& file) {
  if (bucket(file.state_) == std::size_t(fileStateCount)) return;
  ActionGroups& groups = byAction_[std::size_t(file.state_)];
  const auto group = groups.find(actionKey(file));
  if (group == groups.end()) return;
  group->second.erase(file);
  // Empty groups are removed, so that a state's map names only actions that have files.
  if (group->second.empty()) groups.erase(group);
}

namespace {

template <class Text>
void shareEqualText(Text& text, QString& recent) {
  if (text.isEmpty()) return;
  if (text == recent) {
    // Assigning an equal text looks pointless, but QString shares its data: the record lets go of
    // its own buffer and uses the recent one. Only the last text is remembered, which suits runs
    // of files from one folder.
    text = recent;
  } else {
    recent = text;
  }
}

}  // namespace

void ActiveFiles::shareMessage(QString& message) { shareEqualText(message, recentMessage_); }

File& ActiveFiles::append(std::unique_ptr<File> file) {
  File& record = *file;
  // The window reads the published copies only, so the texts may change here.
  shareEqualText(record.folder, recentFolder_);
  shareEqualText(record.projectCode, recentProjectCode_);
  shareEqualText(record.guid, recentGuid_);
  record.tempName.shareParts(recentTempFolder_, record.name);
  record.failFile.shareParts(recentFailFolder_, record.name);
  record.list_ = this;
  // Has to be set before the file enters a group or the timers, as both use the sequence in their
  // keys.
  record.listSequence_ = nextSequence_++;
  files_.push_back(std::move(file));
  ++counts_[bucket(record.state_)];
  addToGroup(record);
  if (record.activationTick_ != File::noActivation) {
    timers_.emplace(TimerKey{record.activationTick_, record.listSequence_}, &record);
  }
  // With the shared texts, so that the record holds no copies of its own.
  record.publishStatus();
  return record;
}

// The result follows the list, not the order of `ids`; ids without a file are left out.
std::vector<File*> ActiveFiles::filesWithIds(const std::vector<FileId>& ids) const {
  const std::unordered_set<FileId> wanted(ids.begin(), ids.end());
  std::vector<File*> found;
  for (const auto& file : files_) {
    if (wanted.contains(file->id())) found.push_back(file.get());
  }
  return found;
}

std::ptrdiff_t ActiveFiles::indexOf(const File& file) const {
  // Sequences are unique within one list only, so a file of another list is turned away before the
  // search.
  if (file.list_ != this) return -1;
  const auto found = std::lower_bound(files_.begin(), files_.end(), file.listSequence_,
      [](const std::unique_ptr<File>& f, std::uint64_t sequence) { return f->listSequence_ < sequence; });
  if (found == files_.end() || found->get() != &file) return -1;
  return found - files_.begin();
}

// Gives the record to the caller, or null when the file is not in this list. The indexes are
// cleared while the state, action and tick still tell where the file is entered.
std::unique_ptr<File> ActiveFiles::take(File& file) {
  const std::ptrdiff_t index = indexOf(file);
  if (index < 0) return nullptr;
  --counts_[bucket(file.state_)];
  removeFromGroup(file);
  timers_.erase(TimerKey{file.activationTick_, file.listSequence_});
  std::unique_ptr<File> record = std::move(files_[std::size_t(index)]);
  files_.erase(files_.begin() + index);
  record->list_ = nullptr;
  return record;
}

std::vector<std::unique_ptr<File>> ActiveFiles::takeAll() {
  counts_ = {};
  for (auto& groups : byAction_) groups.clear();
  timers_.clear();
  for (const auto& file : files_) {
    file->list_ = nullptr;
    // The groups were cleared as a whole, without erase() for each file, so the tree links are
    // reset here; otherwise the records would go on pointing at each other.
    file->groupLinks_ = {};
  }
  std::vector<std::unique_ptr<File>> taken(std::make_move_iterator(files_.begin()), std::make_move_iterator(files_.end()));
  files_.clear();
  return taken;
}

std::vector<File*> ActiveFiles::filesInState(int state) const {
  std::vector<File*> result;
  result.reserve(countInState(state));
  if (bucket(state) == std::size_t(fileStateCount)) {
    // States outside 0 to 20 have no groups (and hardly a file).
    for (const auto& file : files_) {
      if (file->state_ == state) result.push_back(file.get());
    }
    return result;
  }
  const ActionGroups& groups = byAction_[std::size_t(state)];
  for (const auto& [key, group] : groups) group.appendTo(result);
  // Each group is in list order; several are merged by sequence.
  if (groups.size() > 1) {
    std::sort(result.begin(), result.end(),
              [](const File* a, const File* b) { return a->listSequence_ < b->listSequence_; });
  }
  return result;
}

void ActiveFiles::stateChanging(File& file, int newState) {
  const std::size_t from = bucket(file.state_);
  const std::size_t to = bucket(newState);
  // The same state again leaves counts and groups alone, but the timer below is still renewed.
  if (file.state_ != newState) {
    removeFromGroup(file);
    --counts_[from];
    ++counts_[to];
    file.state_ = newState;
    addToGroup(file);
  }
  // A timed file that the last walk dropped (it was not waiting then) is
  // looked at again once it waits.
  if (file.activationTick_ != File::noActivation) {
    timers_.emplace(TimerKey{file.activationTick_, file.listSequence_}, &file);
  }
}

void ActiveFiles::actionChanging(File& file, templateType* newTemplate, int newIndex) {
  removeFromGroup(file);
  file.fileTemplate_ = newTemplate;
  file.actionIndex_ = newIndex;
  addToGroup(file);
}

void ActiveFiles::timerChanging(File& file, std::uint64_t newTick) {
  // The old tick is part of the key, so the entry is erased before the new tick is stored.
  timers_.erase(TimerKey{file.activationTick_, file.listSequence_});
  file.activationTick_ = newTick;
  if (newTick != File::noActivation) timers_.emplace(TimerKey{newTick, file.listSequence_}, &file);
}

std::uint64_t ActiveFiles::nextActivationTick() const {
  return timers_.empty() ? File::noActivation : timers_.begin()->first.first;
}

// With `now` at 500 and ticks of 300, 500 and 700, the first two are looked at and the walk stops
// at 700. Files are collected first and activated after the walk, so that an activation which
// changes `timers_` cannot upset the iterator.
int ActiveFiles::activateDueFiles(std::uint64_t now) {
  std::vector<std::pair<std::uint64_t, File*>> due;  // list sequence, record
  for (auto it = timers_.begin(); it != timers_.end() && it->first.first <= now;) {
    File* file = it->second;
    const bool timedWait = file->waitType == waitTimed || file->waitType == waitOwnText ||
                           file->waitType == waitCustomProject;
    const bool waiting = file->state_ == fileWaiting || file->state_ == fileRetryWait;
    if (timedWait && waiting) {
      due.emplace_back(it->first.second, file);
      ++it;
    } else {
      it = timers_.erase(it);  // not waiting now; setState brings it back
    }
  }
  // Activate in list order, as a walk of the list would.
  std::sort(due.begin(), due.end());
  for (const auto& [sequence, file] : due) file->activateFromTimer();
  return int(due.size());
}
