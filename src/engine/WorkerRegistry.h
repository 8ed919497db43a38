// The workers the scheduler starts, stops, suspends and resumes, by role.
//
// Each subsystem registers its workers in their slot; the slots are listed in
// the order in which a pass starts them. A slot may hold several workers (the
// mail-fetch workers, the upload and download arrays); they keep the order of
// registration. An entry may carry a condition that a pass checks before it
// starts the worker (for example "backupwaitfiles is on").
// All operations are thread-safe; readers get snapshots.
#pragma once

#include "engine/CVandrelThread.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

enum class WorkerSlot {
  monitorFolders,
  performAction,
  calcHash,
  convert,
  monitorTargetFolders,
  fetchEmail,
  sendEmail,
  backupWaitFiles,
  upload,
  download,
  inDesign,
  photoShop,
  pitstop,
  socketLink,
};

class WorkerRegistry {
 public:
  using Condition = std::function<bool()>;
  using WorkerPtr = std::shared_ptr<CVandrelThread>;

  struct Entry {
    WorkerSlot slot;
    WorkerPtr worker;
    Condition wanted;  // empty: always
  };

  WorkerRegistry() = default;
  // The run flags of the engine the registered workers belong to; each
  // worker gets them as it is added.
  explicit WorkerRegistry(std::shared_ptr<const RunState> runState) : runState_(std::move(runState)) {}

  void add(WorkerSlot slot, WorkerPtr worker, Condition wanted = {});
  void remove(const CVandrelThread& worker);
  void clear(WorkerSlot slot);

  // The workers of one slot, in registration order.
  std::vector<WorkerPtr> workers(WorkerSlot slot) const;
  // The workers of several slots, slot by slot in the order given.
  std::vector<WorkerPtr> workers(std::initializer_list<WorkerSlot> slots) const;
  // Every entry in start order.
  std::vector<Entry> inStartOrder() const;

 private:
  const std::shared_ptr<const RunState> runState_;
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};
