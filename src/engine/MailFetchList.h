// The mail-fetch workers: one per hot folder that fetches mail, created by
// the configuration check (through the Fetch Mail settings' check) and kept
// for the whole run, also when the folder's Fetch Mail settings are removed
// (such a worker is simply not started again) until the e-mail subsystem
// releases them as it leaves the engine. The e-mail subsystem provides
// the worker through the factory and says which folders have Fetch Mail
// settings.
//
// Threads: the check appends on the main thread while the scheduler walks
// its registry; a lock guards the vector (workers are never removed before
// exit).
#pragma once

#include "engine/CVandrelThread.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class FolderNode;
class WorkerRegistry;

// Whether the folder has Fetch Mail settings (the `emailget` group of its
// element, kept as read until the mail settings have their own reader).
bool hasFetchMailSettings(const FolderNode& folder);

class mailFetchList {
 public:
  using WorkerPtr = std::shared_ptr<CVandrelThread>;
  using Factory = std::function<WorkerPtr(FolderNode& folder)>;
  using HasFetchSettings = std::function<bool(const FolderNode& folder)>;

  // The e-mail subsystem's worker; without it no worker is made.
  void setFactory(Factory factory);
  // Replaces the default test (hasFetchMailSettings).
  void setHasFetchSettings(HasFetchSettings test);
  // Workers created from now on (and those already there) also go into the
  // scheduler's mail-fetch slot, started only while their folder fetches mail.
  void attach(WorkerRegistry& registry);

  // A worker for the folder unless one exists; true when one was made.
  bool createThread(FolderNode& folder);
  // Takes every worker out of the list (the e-mail subsystem's leaving): a
  // worker holds the services that hold this list, a cycle no one else ends.
  std::vector<WorkerPtr> release();

  bool isMailFetchEnabled(const FolderNode& folder) const;
  std::size_t size() const;
  WorkerPtr workerFor(const FolderNode& folder) const;

 private:
  struct Entry {
    FolderNode* folder;
    WorkerPtr worker;
  };

  mutable std::mutex mutex_;
  Factory factory_;
  HasFetchSettings hasFetchSettings_ = hasFetchMailSettings;
  WorkerRegistry* registry_ = nullptr;
  std::vector<Entry> entries_;
};
