/*
 * Owns the records of the files in work in one vector sorted by a rising sequence number, and
 * keeps two indexes of raw pointers beside it: a set per state and a set of files with an
 * activation tick. append and take keep the three in step. A change of a file's state or tick is
 * announced through stateChanging or timerChanging, or the indexes would no longer match the
 * records. The methods take no lock themselves; the recursive mutex at the top is there for
 * callers.
 */
#include "model/ActiveFiles.h"

#include "app/Logs.h"
#include "model/ActionNodeBase.h"
#include "model/FolderNode.h"
#include "model/TemplateNode.h"

#include <algorithm>

std::recursive_mutex& activeFilesMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

ActiveFilesLock lockActiveFiles() { return ActiveFilesLock(activeFilesMutex()); }

// May be called again after the lock was given up; unlocking a lock that is not held would throw.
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

ActiveFiles& ActiveFiles::instance() {
  static ActiveFiles list;
  return list;
}

// States outside 0 to fileStateCount - 1 share one extra set at index fileStateCount, so code
// reading that set must still compare state_ itself.
std::size_t ActiveFiles::bucket(int state) {
  return state >= 0 && state < fileStateCount ? std::size_t(state) : std::size_t(fileStateCount);
}

File& ActiveFiles::append(std::unique_ptr<File> file) {
  File& record = *file;
  record.list_ = this;
  // Numbers are not reused, so adding at the end keeps files_ sorted by listSequence_, which the
  // binary search in indexOf depends on.
  record.listSequence_ = nextSequence_++;
  files_.push_back(std::move(file));
  byState_[bucket(record.state_)].insert(&record);
  if (record.activationTick_ != File::noActivation) timers_.insert(&record);
  return record;
}

std::ptrdiff_t ActiveFiles::indexOf(const File& file) const {
  if (file.list_ != this) return -1;
  const auto found = std::lower_bound(files_.begin(), files_.end(), file.listSequence_,
      [](const std::unique_ptr<File>& f, std::uint64_t sequence) { return f->listSequence_ < sequence; });
  if (found == files_.end() || found->get() != &file) return -1;
  return found - files_.begin();
}

std::unique_ptr<File> ActiveFiles::take(File& file) {
  const std::ptrdiff_t index = indexOf(file);
  if (index < 0) return nullptr;
  // Leave the indexes while state_ and the tick still hold the values the file was filed under.
  // Erasing from timers_ does nothing for a file without a timer.
  byState_[bucket(file.state_)].erase(&file);
  timers_.erase(&file);
  std::unique_ptr<File> record = std::move(files_[std::size_t(index)]);
  files_.erase(files_.begin() + index);
  record->list_ = nullptr;
  return record;
}

std::vector<std::unique_ptr<File>> ActiveFiles::takeAll() {
  for (auto& index : byState_) index.clear();
  timers_.clear();
  for (const auto& file : files_) file->list_ = nullptr;
  return std::exchange(files_, {});
}

std::size_t ActiveFiles::countInState(int state) const { return byState_[bucket(state)].size(); }

std::vector<File*> ActiveFiles::filesInState(int state) const {
  const StateIndex& index = byState_[bucket(state)];
  if (bucket(state) == std::size_t(fileStateCount)) {
    std::vector<File*> result;
    for (File* file : index) {
      if (file->state_ == state) result.push_back(file);
    }
    return result;
  }
  return {index.begin(), index.end()};
}

// The highest priority wins; among equals the first in the set stays, since the comparison is
// strict. With priorities 1, 3, 3 the second file is returned. A file without an action counts as
// priority 1 if allowed at all.
File* ActiveFiles::getNextActiveFile(int state, bool allowWithoutAction) const {
  File* best = nullptr;
  int bestPriority = 0;
  for (File* file : byState_[bucket(state)]) {
    if (file->state_ != state) continue;
    int priority = 1;
    if (const ActionNodeBase* action = file->getCurrentAction()) {
      if (action->isFlowStopped()) continue;
      const FlowNode* folder = action->getGrandParent();
      if (folder && folder->type == nodeTypeFolder && static_cast<const FolderNode*>(folder)->settings.deactivated) continue;
      priority = action->priority;
    } else if (!allowWithoutAction) {
      continue;
    }
    if (!best || priority > bestPriority) {
      best = file;
      bestPriority = priority;
    }
  }
  return best;
}

// Must run while state_ still holds the old state, which names the set to leave; it does not store
// newState itself.
void ActiveFiles::stateChanging(File& file, int newState) {
  const std::size_t from = bucket(file.state_);
  const std::size_t to = bucket(newState);
  if (from != to) {
    byState_[from].erase(&file);
    byState_[to].insert(&file);
  }
  // A timed file that the last walk dropped (it was not waiting then) is
  // looked at again once it waits.
  if (file.activationTick_ != File::noActivation) timers_.insert(&file);
}

void ActiveFiles::timerChanging(File& file, std::uint64_t newTick) {
  // Erase before changing the tick: the set is ordered by it, so a changed key would make the file
  // impossible to find there.
  timers_.erase(&file);
  file.activationTick_ = newTick;
  if (newTick != File::noActivation) timers_.insert(&file);
}

std::uint64_t ActiveFiles::nextActivationTick() const {
  return timers_.empty() ? File::noActivation : (*timers_.begin())->activationTick_;
}

int ActiveFiles::activateDueFiles(std::uint64_t now) {
  lastTimerPass_ = now;
  std::vector<File*> due;
  // The earliest tick comes first, so the walk ends at the first later one: with ticks 100, 200,
  // 300 and now = 200, two files are looked at.
  for (auto it = timers_.begin(); it != timers_.end() && (*it)->activationTick_ <= now;) {
    File* file = *it;
    const bool timedWait = file->waitType == waitTimed || file->waitType == waitOwnText ||
                           file->waitType == waitCustomProject;
    const bool waiting = file->state_ == fileWaiting || file->state_ == fileRetryWait;
    if (timedWait && waiting) {
      due.push_back(file);
      ++it;
    } else {
      it = timers_.erase(it);  // not waiting now; setState brings it back
    }
  }
  // Activate in list order, as a walk of the list would.
  std::sort(due.begin(), due.end(), BySequence{});
  // Activation waits until the walk is over, so changes it makes to timers_ cannot invalidate the
  // iterator.
  for (File* file : due) file->activateFromTimer();
  return int(due.size());
}
