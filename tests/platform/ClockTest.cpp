#include "platform/Clock.h"
#include "platform/ProcessStart.h"

#include <QDateTime>

#include <sys/wait.h>
#include <unistd.h>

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

// A process's start is known to the clock's tick, not to the second: a run
// started just after a killed one must not take that one's last writes for
// its own.
TEST(ProcessStart, IsTheMomentTheProcessBeganToItsTick) {
  for (int round = 0; round < 5; ++round) {
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const qint64 start = platform::processStartMs();
      (void)!::write(pipe[1], &start, sizeof start);
      ::_exit(0);
    }
    ::close(pipe[1]);
    qint64 start = 0;
    EXPECT_EQ(::read(pipe[0], &start, sizeof start), ssize_t(sizeof start));
    ::close(pipe[0]);
    ::waitpid(child, nullptr, 0);
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    // One tick (10 ms) early at most, for the tick the start is cut to.
    EXPECT_GE(start, before - 20) << round;
    EXPECT_LE(start, after) << round;
  }
}
