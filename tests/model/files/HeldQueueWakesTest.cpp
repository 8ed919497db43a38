// While a thread holds wakes, its wakes of a queue are given together: every
// heldQueueWakeLimit wakes, on demand, and when the last holder ends; one
// wake per queue and table, and other threads wake at once.
#include "model/files/HeldQueueWakes.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

struct CountedWakes {
  FileQueueWakes table;
  int actions = 0;
  int uploads = 0;
  CountedWakes() {
    table.set(FileQueue::performAction, [this] { ++actions; });
    table.set(FileQueue::uploadCopy, [this] { ++uploads; });
  }
};

TEST(HeldQueueWakes, WakesAreGivenTogetherAtTheLimitOnDemandAndAtTheEnd) {
  CountedWakes counted;
  {
    const HeldQueueWakes outer;
    {
      const HeldQueueWakes inner;
      for (int i = 0; i < heldQueueWakeLimit - 1; ++i) counted.table.wake(FileQueue::performAction);
      EXPECT_EQ(counted.actions, 0);
      counted.table.wake(FileQueue::uploadCopy);
      EXPECT_EQ(counted.actions, 1) << "the limit counts every wake asked for";
      EXPECT_EQ(counted.uploads, 1);
      counted.table.wake(FileQueue::performAction);
      // Another thread is not held.
      std::thread([&] { counted.table.wake(FileQueue::uploadCopy); }).join();
      EXPECT_EQ(counted.uploads, 2);
    }
    EXPECT_EQ(counted.actions, 1) << "the inner holder's end gives nothing";
    giveHeldQueueWakes();
    EXPECT_EQ(counted.actions, 2);
    counted.table.wake(FileQueue::performAction);
    EXPECT_EQ(counted.actions, 2);
  }
  EXPECT_EQ(counted.actions, 3);
  counted.table.wake(FileQueue::performAction);
  EXPECT_EQ(counted.actions, 4) << "no holder: at once";
}

}  // namespace
