/*
 * Takes the version text for the upgrade check from the first line of a local file.
 */
#include "engine/support/UpgradeVersion.h"

#include "app/CWException.h"
#include "platform/Format.h"

#include <QFile>

namespace {

// A version line longer than this is cut.
constexpr qint64 upgradeVersionLineLimit = 1'999;

}  // namespace

QString newestUpgradeVersion(const QString& versionFile) {
  QFile version(versionFile);
  if (!version.open(QIODevice::ReadOnly)) throw CWException(platform::formatText("Error opening %s", versionFile));
  const QByteArray firstLine = version.readLine(upgradeVersionLineLimit + 1);
  // An empty line alone is no failure: an empty file gives an empty version, and only the device's
  // error state makes it throw.
  if (firstLine.isEmpty() && version.error() != QFileDevice::NoError) {
    throw CWException(platform::formatText("Error reading from %s", versionFile));
  }
  return QString::fromUtf8(firstLine).trimmed();
}
