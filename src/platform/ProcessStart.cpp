#include "platform/ProcessStart.h"

#include <QByteArray>
#include <QFile>
#include <QList>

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
  qint64 bootTime = 0;
  for (const QByteArray& line : readProcFile("/proc/stat").split('\n')) {
    if (line.startsWith("btime ")) bootTime = line.mid(6).trimmed().toLongLong();
  }
  if (bootTime == 0 || ticksPerSecond <= 0) return 0;
  return bootTime * 1000 + startTicks * 1000 / ticksPerSecond;
}

}  // namespace platform
