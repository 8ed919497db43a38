#include "platform/Clock.h"

#include <gtest/gtest.h>

TEST(Clock, RealClockIsMonotonic) {
  const auto a = platform::tickCount();
  const auto b = platform::tickCount();
  EXPECT_LE(a, b);
}

TEST(Clock, ManualClockReplacesTheProgramClockAcross32Bits) {
  platform::ManualClock clock(0xFFFFFFF0ull);
  {
    platform::ScopedClock scope(clock);
    const auto before = platform::tickCount();
    clock.advance(0x20);
    EXPECT_EQ(platform::tickCount(), 0x100000010ull);
    EXPECT_GT(platform::tickCount(), before);
  }
  EXPECT_NE(platform::tickCount(), 0x100000010ull);
}
