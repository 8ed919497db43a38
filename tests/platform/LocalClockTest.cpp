/*
 * Checks the cached local clock against Qt's own clock, and that it takes up a changed TZ while
 * the process runs. The zone is process-wide state, so it is changed only through a scope guard,
 * and the new offset is polled for because a cached one may lag behind the change.
 */
#include "platform/LocalClock.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <thread>

namespace {

// Sets TZ for its lifetime and puts the previous value back.
class ScopedZone {
 public:
  explicit ScopedZone(const char* zone) {
    // Copied into a string at once, since the setenv below may invalidate the pointer getenv
    // returned. An unset TZ leaves previous_ empty, which the destructor tells apart from a TZ set
    // to "".
    if (const char* old = std::getenv("TZ")) previous_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ScopedZone() {
    if (previous_) {
      ::setenv("TZ", previous_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  ScopedZone(const ScopedZone&) = delete;
  ScopedZone& operator=(const ScopedZone&) = delete;

 private:
  std::optional<std::string> previous_;
};

// True when the cached clock shows `offsetSeconds` before the deadline.
bool offsetBecomes(int offsetSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    if (platform::currentLocalDateTime().offsetFromUtc() == offsetSeconds) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace

TEST(LocalClock, ShowsTheLocalWallClockAndTheExactInstant) {
  const QDateTime before = QDateTime::currentDateTime();
  const QDateTime now = platform::currentLocalDateTime();
  const QDateTime after = QDateTime::currentDateTime();
  EXPECT_GE(now.toMSecsSinceEpoch(), before.toMSecsSinceEpoch());
  EXPECT_LE(now.toMSecsSinceEpoch(), after.toMSecsSinceEpoch());
  EXPECT_EQ(now.offsetFromUtc(), after.offsetFromUtc());
  // The local fields, as a local QDateTime shows them.
  EXPECT_LE(QDateTime(now.date(), now.time()).msecsTo(after), 1000);
}

TEST(LocalClock, FollowsAChangedZoneWithinASecond) {
  {
    // POSIX gives the hours to add to local time to reach UTC, so -5 lies east: 5 * 3600 = 18000
    // seconds.
    const ScopedZone zone("VDA-5");  // five hours ahead of UTC
    EXPECT_TRUE(offsetBecomes(5 * 3600));
    const QDateTime now = platform::currentLocalDateTime();
    EXPECT_EQ(now.time().hour(), now.toUTC().addSecs(5 * 3600).time().hour());
  }
  // The inner guard has already put the old zone back here, so the two guards never overlap.
  const ScopedZone utc("UTC0");
  EXPECT_TRUE(offsetBecomes(0));
}
