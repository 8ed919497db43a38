#include "engine/upload/UploadSetup.h"

#include "engine/WorkerRegistry.h"
#include "engine/upload/UploadProgress.h"
#include "model/FileQueues.h"

#include <algorithm>
#include <array>


platform::Event& uploadWakeEvent(int kind) {
  static std::array<platform::Event, uploadKindCount> events;
  return events.at(static_cast<std::size_t>(kind));
}

std::vector<std::shared_ptr<uploadProgress>> setupUploadWorkers(WorkerRegistry& registry,
                                                                std::shared_ptr<UploadEnvironment> environment) {
  registry.clear(WorkerSlot::upload);
  const int perKind = std::max(environment->uploadThreads, 1);
  std::vector<std::shared_ptr<uploadProgress>> workers;
  environment->workers.clear();
  for (int index = 0; index < perKind * uploadKindCount; ++index) {
    auto worker = std::make_shared<uploadProgress>(index / perKind, index, environment);
    environment->workers.push_back(worker);
    workers.push_back(worker);
  }
  for (const auto& worker : workers) registry.add(WorkerSlot::upload, worker);
  for (int kind = 0; kind < uploadKindCount; ++kind) {
    setFileQueueWake(uploadQueue(kind), [kind] { uploadWakeEvent(kind).set(); });
  }
  return workers;
}
