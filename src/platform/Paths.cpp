/*
 * Path helpers that mostly work on the text alone; sameVolume() asks the file system for device
 * numbers, and ensureFolder() and programFolder() create folders. programFolder() takes its folder
 * from the environment or from defaultProgramFolder(), which gets its inputs as arguments and
 * reads no environment itself.
 */
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

#include <sys/stat.h>

namespace platform {

// An empty side returns the other unchanged. "/data//" and "/in" give "/data/in".
QString joinPath(const QString& a, const QString& b) {
  if (a.isEmpty()) return b;
  if (b.isEmpty()) return a;
  QString head = a;
  while (head.size() > 1 && head.endsWith(QLatin1Char('/'))) head.chop(1);
  QString tail = b;
  while (tail.startsWith(QLatin1Char('/'))) tail.remove(0, 1);
  // The root already ends in the separator; adding another would give "//in".
  if (head == QLatin1String("/")) return head + tail;
  return head + QLatin1Char('/') + tail;
}

QString withTrailingSeparator(const QString& path) {
  if (path.isEmpty() || path.endsWith(QLatin1Char('/'))) return path;
  return path + QLatin1Char('/');
}

// The root "/" keeps its only character.
QString withoutTrailingSeparator(const QString& path) {
  QString result = path;
  while (result.size() > 1 && result.endsWith(QLatin1Char('/'))) result.chop(1);
  return result;
}

namespace {

// st_dev of the path or of its nearest existing parent; -1 when none exists.
long long deviceOf(const QString& path) {
  QString probe = QFileInfo(path).absoluteFilePath();
  for (;;) {
    struct stat st {};
    if (::stat(QFile::encodeName(probe).constData(), &st) == 0) return static_cast<long long>(st.st_dev);
    const QString parent = QFileInfo(probe).path();
    // The parent of "/" is "/" itself, which ends the climb.
    if (parent == probe) return -1;
    probe = parent;
  }
}

}  // namespace

bool sameVolume(const QString& a, const QString& b) {
  const long long da = deviceOf(a);
  // The test for -1 keeps two failed look-ups from comparing equal.
  return da >= 0 && da == deviceOf(b);
}

QString fromWindowsPath(const QString& path) {
  QString result = path;
  result.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // "C:\in\a.pdf" is "C:/in/a.pdf" by now and becomes "/in/a.pdf".
  if (result.size() >= 2 && result.at(1) == QLatin1Char(':') && result.at(0).isLetter()) result.remove(0, 2);
  return result;
}

bool isPlainFileName(const QString& name) {
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

QString programFolder() {
  QString folder = qEnvironmentVariable("VANDREL_HOME");
  if (folder.isEmpty()) folder = defaultProgramFolder(QDir::homePath(), qEnvironmentVariable("XDG_DATA_HOME"));
  // A relative VANDREL_HOME is resolved against the current directory.
  folder = withoutTrailingSeparator(QDir(folder).absolutePath());
  ensureFolder(folder);
  return folder;
}

QString defaultProgramFolder(const QString& home, const QString& xdgDataHome) {
  const QString data = QDir::isAbsolutePath(xdgDataHome) ? xdgDataHome : home + QStringLiteral("/.local/share");
  return joinPath(data, QStringLiteral("vandrel"));
}

bool ensureFolder(const QString& path) { return QDir().mkpath(path); }

}  // namespace platform
