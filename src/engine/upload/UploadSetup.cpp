/*
 * Builds the upload workers afresh, lists them in the environment and the registry, and ties each
 * kind's file queue to that kind's wake event.
 */
#include "engine/upload/UploadSetup.h"

#include "engine/WorkerRegistry.h"
#include "engine/upload/UploadProgress.h"
#include "model/files/FileQueues.h"

#include <algorithm>
#include <array>

std::vector<std::shared_ptr<uploadProgress>> setupUploadWorkers(WorkerRegistry& registry,
                                                                std::shared_ptr<UploadEnvironment> environment) {
  registry.clear(WorkerSlot::upload);
  // A setting of zero or less still gives one worker per kind.
  const int perKind = std::max(environment->settings.load()->uploadThreads, 1);
  std::vector<std::shared_ptr<uploadProgress>> workers;
  environment->workers.clear();
  for (int index = 0; index < perKind * uploadKindCount; ++index) {
    // Integer division yields the kind: with perKind 2, indexes 2 and 3 become kind 1.
    auto worker = std::make_shared<uploadProgress>(index / perKind, index, environment);
    environment->workers.push_back(worker);
    workers.push_back(worker);
  }
  for (const auto& worker : workers) registry.add(WorkerSlot::upload, worker);
  for (int kind = 0; kind < uploadKindCount; ++kind) {
    // The weak pointer keeps the hook from prolonging the environment's life; once that is gone, a
    // wake does nothing.
    environment->fileQueueWakes->set(uploadQueue(kind), [weak = std::weak_ptr<UploadEnvironment>(environment), kind] {
      if (const auto alive = weak.lock()) alive->wakeEvents.at(std::size_t(kind)).set();
    });
  }
  return workers;
}
