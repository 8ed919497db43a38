/*
 * Keeps at most one mail-fetch worker per folder and enters each in the scheduler's registry once
 * one is attached. The factory and attach() may come in either order: attach() registers the
 * workers already there, createThread() the later ones. Whether a worker may start is asked anew
 * through isMailFetchEnabled.
 */
#include "engine/MailFetchList.h"

#include "engine/WorkerRegistry.h"
#include "model/flow/FolderNode.h"

bool hasFetchMailSettings(const FolderNode& folder) {
  for (const KeptAttribute& attribute : folder.keptAttributes) {
    if (attribute.name.compare(QLatin1String("emailget"), Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

void mailFetchList::setFactory(Factory factory) {
  std::lock_guard lock(mutex_);
  factory_ = std::move(factory);
}

void mailFetchList::setHasFetchSettings(HasFetchSettings test) {
  std::lock_guard lock(mutex_);
  hasFetchSettings_ = std::move(test);
}

void mailFetchList::attach(WorkerRegistry& registry) {
  std::lock_guard lock(mutex_);
  registry_ = &registry;
  for (const Entry& entry : entries_) {
    FolderNode* folder = entry.folder;
    // The test keeps plain pointers to this list and the folder, so both must outlive the
    // registry's use of it.
    registry.add(WorkerSlot::fetchEmail, entry.worker, [this, folder] { return isMailFetchEnabled(*folder); });
  }
}

bool mailFetchList::createThread(FolderNode& folder) {
  std::lock_guard lock(mutex_);
  for (const Entry& entry : entries_) {
    if (entry.folder == &folder) return false;
  }
  if (!factory_) return false;
  // Called with mutex_ held: the factory must not call back into this list, since the mutex is not
  // recursive.
  WorkerPtr worker = factory_(folder);
  if (!worker) return false;
  entries_.push_back({&folder, worker});
  if (registry_) {
    FolderNode* target = &folder;
    registry_->add(WorkerSlot::fetchEmail, worker, [this, target] { return isMailFetchEnabled(*target); });
  }
  return true;
}

bool mailFetchList::isMailFetchEnabled(const FolderNode& folder) const {
  HasFetchSettings test;
  {
    std::lock_guard lock(mutex_);
    test = hasFetchSettings_;
  }
  // Runs on a copy outside the lock, so the test may itself use the list; an empty test means not
  // enabled.
  return test && test(folder);
}

std::vector<mailFetchList::WorkerPtr> mailFetchList::release() {
  std::vector<Entry> entries;
  {
    std::lock_guard lock(mutex_);
    // After the swap the list is empty, so a later createThread() can make a new worker for the
    // same folder.
    entries.swap(entries_);
  }
  std::vector<WorkerPtr> workers;
  for (Entry& entry : entries) workers.push_back(std::move(entry.worker));
  return workers;
}

std::size_t mailFetchList::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

mailFetchList::WorkerPtr mailFetchList::workerFor(const FolderNode& folder) const {
  std::lock_guard lock(mutex_);
  for (const Entry& entry : entries_) {
    if (entry.folder == &folder) return entry.worker;
  }
  return nullptr;
}
