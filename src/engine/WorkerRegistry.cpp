/*
 * Keeps the workers in one mutex-guarded list in registration order. Queries return copies holding
 * shared pointers, so a caller can use a worker without the lock and even after its removal.
 */
#include "engine/WorkerRegistry.h"

#include <algorithm>

void WorkerRegistry::add(WorkerSlot slot, WorkerPtr worker, Condition wanted) {
  // Done before the entry is listed, so no reader gets the worker without its run flags.
  if (runState_) worker->setRunState(runState_);
  std::lock_guard guard(mutex_);
  entries_.push_back(Entry{slot, std::move(worker), std::move(wanted)});
}

void WorkerRegistry::remove(const CVandrelThread& worker) {
  std::lock_guard guard(mutex_);
  std::erase_if(entries_, [&](const Entry& entry) { return entry.worker.get() == &worker; });
}

void WorkerRegistry::clear(WorkerSlot slot) {
  std::lock_guard guard(mutex_);
  std::erase_if(entries_, [&](const Entry& entry) { return entry.slot == slot; });
}

std::vector<WorkerRegistry::WorkerPtr> WorkerRegistry::workers(WorkerSlot slot) const { return workers({slot}); }

std::vector<WorkerRegistry::WorkerPtr> WorkerRegistry::workers(std::initializer_list<WorkerSlot> slots) const {
  std::lock_guard guard(mutex_);
  std::vector<WorkerPtr> result;
  for (WorkerSlot slot : slots) {
    for (const Entry& entry : entries_) {
      if (entry.slot == slot) result.push_back(entry.worker);
    }
  }
  return result;
}

std::vector<WorkerRegistry::Entry> WorkerRegistry::inStartOrder() const {
  std::lock_guard guard(mutex_);
  std::vector<Entry> result = entries_;
  // The enum's numeric order is the start order; the stable sort keeps registration order within a
  // slot.
  std::stable_sort(result.begin(), result.end(),
                   [](const Entry& a, const Entry& b) { return static_cast<int>(a.slot) < static_cast<int>(b.slot); });
  return result;
}
