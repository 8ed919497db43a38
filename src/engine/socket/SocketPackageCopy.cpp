/*
 * Writes each copy to a new file named by local time to the millisecond, and only logs a failure.
 */
#include "engine/socket/SocketPackageCopy.h"

#include "app/Logs.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"

#include <QDateTime>
#include <QFile>

namespace socketlink {

void savePackageCopy(const QString& packagesFolder, const QString& name, const QByteArray& bytes) {
  if (packagesFolder.isEmpty()) return;
  const QDateTime now = QDateTime::currentDateTime();
  const QString stamp = now.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss-zzz"));
  const QString path = platform::joinPath(packagesFolder, stamp + name + QStringLiteral(".XML"));
  QFile file(path);
  // The folder must exist before the file opens. NewOnly refuses an existing file, so a second
  // copy with the same name in the same millisecond is logged, not written over the first.
  if (!platform::ensureFolder(packagesFolder) ||
      !file.open(QIODevice::WriteOnly | QIODevice::NewOnly, platform::ownerOnly) ||
      file.write(bytes) != bytes.size()) {
    debugLog("could not write package %s to disk package", path);
  }
}

}  // namespace socketlink
