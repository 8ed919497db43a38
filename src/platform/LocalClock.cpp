#include "platform/LocalClock.h"

#include <mutex>

#include <ctime>

namespace platform {
namespace {

// The offset of the whole second it was asked for (guarded by its mutex).
struct ZoneOffsetCache {
  std::mutex mutex;
  std::time_t second = -1;
  long offset = 0;

  long offsetAt(std::time_t now) {
    std::lock_guard guard(mutex);
    if (now != second) {
      // tzset re-reads the zone when it changed; localtime_r alone never does.
      ::tzset();
      std::tm parts{};
      offset = ::localtime_r(&now, &parts) ? parts.tm_gmtoff : 0;
      second = now;
    }
    return offset;
  }
};

ZoneOffsetCache zoneOffsetCache;

}  // namespace

QDateTime currentLocalDateTime() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const long offset = zoneOffsetCache.offsetAt(now.tv_sec);
  return QDateTime::fromMSecsSinceEpoch(qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000, Qt::OffsetFromUTC,
                                        int(offset));
}

}  // namespace platform
