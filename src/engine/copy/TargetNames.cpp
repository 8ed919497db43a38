/*
 * Builds file names by putting text (a version, a number, a time) in front of the extension, and
 * reads a time stamp back out of such a name. makeUniqueName sends each candidate through
 * targetPathIn, which throws before a name that is not plain can be joined to the folder.
 */
#include "engine/copy/TargetNames.h"

#include "app/CWException.h"
#include "platform/Paths.h"
#include "platform/TimeFormat.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <chrono>
#include <thread>

namespace copyengine {

// Only the last dot counts: "a.tar.gz" with ".5" gives "a.tar.5.gz", and ".profile" gives
// ".5.profile".
QString insertBeforeExtension(const QString& name, const QString& text) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return name + text;
  return name.left(dot) + text + name.mid(dot);
}

QString timeStampedName(const QString& name, const QDateTime& localTime) {
  const QDate d = localTime.date();
  const QTime t = localTime.time();
  const QString stamp = QString::asprintf(".%02d%02d%02d_%02d%02d%02d", d.year() - 2000, d.month(), d.day(), t.hour(),
                                          t.minute(), t.second());
  qsizetype at = name.lastIndexOf(QLatin1Char('.'));
  // "README" is split at index 5, before its final "E"; the max keeps the index at 0 for an empty
  // name.
  if (at < 0) at = std::max<qsizetype>(name.size() - 1, 0);
  return name.left(at) + stamp + name.mid(at);
}

bool parseTimeStampedName(const QString& name, QDateTime& localTime) {
  const qsizetype last = name.lastIndexOf(QLatin1Char('.'));
  if (last <= 0) return false;
  // Without an earlier dot this is -1 and the field starts at index 0. The return above keeps
  // `last - 1` from being negative, which Qt would count from the end of the name.
  const qsizetype previous = name.lastIndexOf(QLatin1Char('.'), last - 1);
  const QString field = name.mid(previous + 1, last - previous - 1);
  static const QRegularExpression form(QStringLiteral("^(\\d{2})(\\d{2})(\\d{2})_(\\d{2})(\\d{2})(\\d{2})"));
  const QRegularExpressionMatch m = form.match(field);
  if (!m.hasMatch()) return false;
  const auto n = [&](int i) { return m.captured(i).toInt(); };
  localTime = QDateTime(QDate(2000 + n(1), n(2), n(3)), QTime(n(4), n(5), n(6)));
  return true;
}

QString versionText(const QString& pattern, int version, const QDateTime& localTime) {
  QString text = pattern.isEmpty() ? QString() : platform::formatLocalTime(pattern, localTime, 1024);
  // The number goes in after the time formatting, so the formatter never sees its digits. Version
  // 7 becomes "007", while 1000 keeps its four digits.
  return text.replace(QStringLiteral("$version"), QString::asprintf("%03i", version));
}

QString makeUniqueName(const QString& folder, const QString& name, std::uint16_t number) {
  QString path = targetPathIn(folder, insertBeforeExtension(name, QStringLiteral(".%1").arg(number)));
  while (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
    debugLog("makeUniqueName %s %s %s %hu", path, folder, name, number);
    const QTime now = QTime::currentTime();
    path = targetPathIn(folder, insertBeforeExtension(name, QString::asprintf("%02d%02d%02d%03d", now.hour(), now.minute(),
                                                                              now.second(), now.msec())));
    // The pause lets the clock move on, so the next round builds a name with different
    // milliseconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return path;
}

QString targetPathIn(const QString& folder, const QString& name) {
  if (!platform::isPlainFileName(name)) throwW("Illegal target file name '%s' for folder %s", name, folder);
  return platform::joinPath(folder, name);
}

}  // namespace copyengine
