/*
 * Postpones wakes on a per-thread list while a holder is alive, then calls wake once for each
 * distinct pair of table and queue.
 */
#include "model/files/HeldQueueWakes.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

struct HeldWakesOfThread {
  int holders = 0;
  int count = 0;  // wakes asked for since the last give
  std::vector<std::pair<const FileQueueWakes*, FileQueue>> wakes;
};

thread_local HeldWakesOfThread heldWakesOfThread;

}  // namespace

HeldQueueWakes::HeldQueueWakes() { ++heldWakesOfThread.holders; }

HeldQueueWakes::~HeldQueueWakes() {
  if (--heldWakesOfThread.holders == 0) giveHeldQueueWakes();
}

void giveHeldQueueWakes() {
  HeldWakesOfThread& held = heldWakesOfThread;
  held.count = 0;
  // Taken out first: a hook runs outside of what is held.
  const auto wakes = std::exchange(held.wakes, {});
  // With holders at zero, holdQueueWake refuses, so a wake made during the loop acts at once
  // instead of being held again. The old number comes back afterwards, because the holders are
  // still alive when the limit triggers this.
  const int holders = std::exchange(held.holders, 0);
  for (const auto& [table, queue] : wakes) table->wake(queue);
  held.holders = holders;
}

bool holdQueueWake(const FileQueueWakes& wakes, FileQueue queue) {
  HeldWakesOfThread& held = heldWakesOfThread;
  if (held.holders == 0) return false;
  const std::pair<const FileQueueWakes*, FileQueue> wake{&wakes, queue};
  if (std::find(held.wakes.begin(), held.wakes.end(), wake) == held.wakes.end()) held.wakes.push_back(wake);
  if (++held.count >= heldQueueWakeLimit) giveHeldQueueWakes();
  return true;
}
