// Creates the upload workers of processing: `uploadThreads` of each kind, in
// one array (index i < n kind 0, n <= i < 2n kind 1, then kind 2; a worker's
// thread number is its index), registered in the scheduler's upload slot.
// The files-in-work code wakes them through the upload queues of the
// environment's wake table, whose hooks set the environment's wake events
// (they outlive every worker: a hook keeps no worker, so none is removed).
#pragma once

#include "engine/upload/UploadEnvironment.h"

#include <memory>
#include <vector>

class WorkerRegistry;
class uploadProgress;

std::vector<std::shared_ptr<uploadProgress>> setupUploadWorkers(WorkerRegistry& registry,
                                                                std::shared_ptr<UploadEnvironment> environment);
