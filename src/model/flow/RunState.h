// The run flags of one engine. Its scheduler sets them; the workers, the
// actions and the conversions that engine runs read them. The flow model of
// the engine owns them (FlowModel::runState), so every part that reaches the
// model through the tree or the services reaches the flags of its own
// engine, and two engines (or tests) in one process never share them.
//
// Threads: any; each flag is atomic.
#pragma once

#include <atomic>
#include <cstdint>

struct RunState {
  // Processing has been started; worker loops run while it is set. Set by
  // CPolling::connect, cleared by the stop of processing and at close.
  std::atomic<bool> processingRunning{false};
  // The tick count when processing was last started (CPolling::connect); 0:
  // never. Waits measured from a file's arrival count at most from here.
  std::atomic<std::uint64_t> processingStartTick{0};
  // Workers may take new work; cleared while a configuration from Quorvane is
  // applied.
  std::atomic<bool> processingAllowed{false};
  // Set when a kind-0 upload worker finds its queue empty or starts an upload
  // to Quorvane, cleared when such an upload fails; the scheduler posts
  // packages to Quorvane only while it is set.
  std::atomic<bool> serviceUploadFlag{false};
  // The `cpupriority` setting (-2 lowest ... 2 highest): each worker's thread
  // takes it when it starts.
  std::atomic<int> threadPriority{0};
  // The workers run as batch threads, which the kernel lets a woken normal
  // thread run before: set in the desktop program, so that its window's
  // thread does not wait for the end of a busy worker's slice.
  std::atomic<bool> batchWorkers{false};
};
