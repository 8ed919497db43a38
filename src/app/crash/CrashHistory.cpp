/*
 * Decides after a crash whether the program may restart, from a short list of crash times kept in
 * the profile. Each call appends the new time, drops the oldest once the list is full, and writes
 * list and counter back before it judges. Only with a full list does the dropped time decide.
 */
#include "app/crash/CrashHistory.h"

#include <QStringList>
#include <algorithm>
#include <optional>

#include "platform/IniProfile.h"

namespace CrashHistory {

namespace {

const QString section = QStringLiteral("Crash");
const QString restartKey = QStringLiteral("restartNumber");

QString timeKey(int index) { return QStringLiteral("crash%1").arg(index); }

// The time of a stored entry when it holds five numbers.
std::optional<QDateTime> parseTime(const QString& text) {
  const QStringList parts = text.split(QLatin1Char(':'));
  if (parts.size() != 5) return std::nullopt;
  int numbers[5];
  for (int i = 0; i < 5; ++i) {
    bool ok = false;
    numbers[i] = parts[i].trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
  }
  const QDateTime time(QDate(numbers[0], numbers[1], numbers[2]), QTime(numbers[3], numbers[4]));
  if (!time.isValid()) return std::nullopt;
  return time;
}

}  // namespace

QString timeText(const QDateTime& time) { return time.toString(QStringLiteral("yyyy:MM:dd:HH:mm")); }

bool countCrash(platform::IniProfile& profile, const QDateTime& now) {
  const int count = std::clamp(profile.getInt(section, restartKey, 0), 0, maxRestarts);
  QStringList times;
  for (int i = 0; i < count; ++i) times << profile.getString(section, timeKey(i));
  times << timeText(now);

  QString dropped;
  // With stored times 12:00, 12:03 and 12:05 and a crash at 12:08, 12:00 is dropped, the others
  // move down one index, and 8 minutes is below windowMinutes, so the result is false.
  if (count == maxRestarts) dropped = times.takeFirst();
  for (int i = 0; i < times.size(); ++i) profile.writeString(section, timeKey(i), times[i]);
  profile.writeInt(section, restartKey, std::min(count + 1, maxRestarts));

  if (count < maxRestarts) return true;
  const std::optional<QDateTime> oldest = parseTime(dropped);
  // A time that cannot be read proves no crash loop, so start-up goes on.
  if (!oldest) return true;
  return oldest->secsTo(now) / 60 >= windowMinutes;
}

void resetAfterCleanExit(platform::IniProfile& profile) { profile.writeInt(section, restartKey, 0); }

}  // namespace CrashHistory
