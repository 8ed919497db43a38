#include "platform/ProcessStart.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <time.h>
#include <unistd.h>

namespace platform {
namespace {

QByteArray readProcFile(const char* path) {
  QFile file(QString::fromLatin1(path));
  // /proc files report no size: read until the end.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

qint64 processStartMs() {
  // Field 22 of /proc/self/stat is the start in clock ticks after boot; the
  // fields are counted after the command name, which may hold spaces.
  const QByteArray stat = readProcFile("/proc/self/stat");
  const qsizetype close = stat.lastIndexOf(')');
  if (close < 0) return 0;
  const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
  if (fields.size() < 20) return 0;
  const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
  const qint64 startTicks = fields[19].toLongLong();
  if (ticksPerSecond <= 0 || startTicks <= 0) return 0;
  // The start is counted on the boot clock; the wall clock now minus the
  // time since then keeps its ticks' precision (the boot time in /proc/stat
  // has whole seconds only, which would put the start up to a second early
  // and take the last writes of a run killed just before for this one's).
  timespec boot{};
  timespec wall{};
  if (::clock_gettime(CLOCK_BOOTTIME, &boot) != 0 || ::clock_gettime(CLOCK_REALTIME, &wall) != 0) return 0;
  const qint64 sinceBootMs = qint64(boot.tv_sec) * 1000 + boot.tv_nsec / 1'000'000;
  const qint64 wallMs = qint64(wall.tv_sec) * 1000 + wall.tv_nsec / 1'000'000;
  return wallMs - (sinceBootMs - startTicks * 1000 / ticksPerSecond);
}

}  // namespace platform
