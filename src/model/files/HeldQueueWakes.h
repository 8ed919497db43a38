// A thread that queues many files one after the other (intake during a hot
// folder's pass) holds the wakes of their workers and gives them together:
// every `heldQueueWakeLimit` wakes, when the holder ends, and before the
// thread may wait or take long (giveHeldQueueWakes). A sleeping worker woken
// for every file costs a system call on both sides, and as it then runs dry
// after every file it also writes the lines it holds each time; woken once
// for a handful, it takes them in one round. A worker that is awake finds
// the queued files without a wake. Nested holders are one; what is held is
// the calling thread's own.
#pragma once

#include "model/files/FileQueues.h"

inline constexpr int heldQueueWakeLimit = 16;

class HeldQueueWakes {
 public:
  HeldQueueWakes();
  ~HeldQueueWakes();
  HeldQueueWakes(const HeldQueueWakes&) = delete;
  HeldQueueWakes& operator=(const HeldQueueWakes&) = delete;
};

// Gives this thread's held wakes now.
void giveHeldQueueWakes();

// For FileQueueWakes::wake: true when this thread holds the wake instead.
bool holdQueueWake(const FileQueueWakes& wakes, FileQueue queue);
