/*
 * Builds and checks the names under which files are stored on a server: time-stamped, backup and
 * versioned names, and the final form sent to the server. The functions keep no state; the time
 * and the test for existing names come from the caller.
 */
#include "engine/upload/UploadNames.h"

#include "app/CWException.h"
#include "engine/copy/TargetNames.h"
#include "platform/Format.h"
#include "platform/Paths.h"

namespace {
constexpr int maxVersion = 99999;
}

QString quorvaneUploadName(const QString& fileName, const QDateTime& localTime) {
  const QDate date = localTime.date();
  const QTime time = localTime.time();
  // "a.pdf" on 3 February 2024 at 14:05:09.037 becomes "14_05_09_37_0302_2024_a.pdf". The
  // milliseconds have at least two digits, and three from 100 on.
  QString name = platform::formatText("%02d_%02d_%02d_%02d_%02d%02d_%4d_%s", time.hour(), time.minute(), time.second(),
                                      time.msec(), date.day(), date.month(), date.year(), fileName);
  for (QChar& c : name) {
    // Replaced one for one, so the length stays; a character outside the basic plane is two units
    // and becomes two spaces.
    if (c.unicode() > 255) c = QLatin1Char(' ');
  }
  return name;
}

QString remoteBackupName(const QString& uploadName, QChar separator, const QDateTime& localTime) {
  return QStringLiteral(".VandrelBackup") + separator + copyengine::timeStampedName(uploadName, localTime);
}

QString versionedName(const QString& uploadName, const QString& pattern, const std::function<bool(const QString&)>& exists,
                      const QDateTime& localTime) {
  // The last dot counts: "a.tar.gz" gives "a.tar" and ".gz".
  const qsizetype dot = uploadName.lastIndexOf(QLatin1Char('.'));
  const QString stem = dot < 0 ? uploadName : uploadName.left(dot);
  const QString extension = dot < 0 ? QString() : uploadName.mid(dot);
  const bool numbered = pattern.contains(QLatin1String("$version"));
  for (int version = 1; version <= maxVersion; ++version) {
    const QString candidate = stem + copyengine::versionText(pattern, version, localTime) + extension;
    // Without a number further rounds could not lead to a free name, so the first candidate is
    // returned even if it exists. Numbered patterns end in an exception after maxVersion taken
    // names.
    if (!numbered || !exists(candidate)) return candidate;
  }
  throwW("No free version name for %s", uploadName);
}

QString remoteNameFor(const QString& uploadName) {
  QString name = uploadName;
  name.replace(QLatin1Char('?'), QLatin1Char(' '));
  bool control = false;
  // A line end in the name would end the FTP command early, so control characters are refused and
  // not replaced.
  for (const QChar c : name) control = control || c.unicode() < 0x20;
  if (control || !platform::isPlainFileName(name)) throwW("Invalid remote file name %s", uploadName);
  return name;
}
