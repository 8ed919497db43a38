/*
 * Checks the two kinds of event and the waits on them. An auto-reset event is used up by the wait
 * it releases, while a manual-reset one stays set until reset is called. Waiting on several
 * reports the position of a set event in the list, and threads are used to show that a set from
 * elsewhere wakes a waiter.
 */
#include "platform/Event.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using platform::Event;

TEST(Event, AutoResetReleasesOneWaitThenResets) {
  Event event(false, true);
  EXPECT_TRUE(event.wait(0));
  EXPECT_FALSE(event.wait(0));
}

TEST(Event, ManualResetStaysSetUntilReset) {
  Event event(true, false);
  event.set();
  EXPECT_TRUE(event.wait(0));
  EXPECT_TRUE(event.wait(0));
  event.reset();
  EXPECT_FALSE(event.wait(10));
}

TEST(Event, WaitAnyReportsFirstSignalledIndexAndTimesOut) {
  Event stop(true), work;
  EXPECT_EQ(Event::waitAny({&stop, &work}, 20), Event::timedOut);
  work.set();
  EXPECT_EQ(Event::waitAny({&stop, &work}, 0), 1);
  // Both are set now, so list order decides: stop at index 0 wins over work at index 1, and work
  // must stay set for a later wait.
  stop.set();
  work.set();
  EXPECT_EQ(Event::waitAny({&stop, &work}, 0), 0);
  EXPECT_TRUE(work.isSet()) << "only the reported event is consumed";
}

TEST(Event, SetFromAnotherThreadWakesWaiter) {
  Event stop(true), work;
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    work.set();
  });
  EXPECT_EQ(Event::waitAny({&stop, &work}), 1);
  setter.join();
}

TEST(Event, AutoResetWakesExactlyOneOfManyWaiters) {
  Event work;
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) {
    waiters.emplace_back([&] {
      if (work.wait(300)) ++woken;
    });
  }
  // Gives the four threads time to block. One that starts late does no harm: the single set
  // releases one wait, and the other three run out their 300 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  work.set();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(woken.load(), 1);
}
