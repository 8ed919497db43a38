/*
 * Fills a tm from the date and time and lets wcsftime write at most `limit` wide characters, the
 * closing null included.
 */
#include "platform/TimeFormat.h"

#include <ctime>
#include <cwchar>
#include <string>
#include <vector>

namespace platform {

QString formatLocalTime(const QString& pattern, const QDateTime& localTime, std::size_t limit) {
  std::tm parts{};
  const QDate d = localTime.date();
  const QTime t = localTime.time();
  parts.tm_year = d.year() - 1900;
  parts.tm_mon = d.month() - 1;
  parts.tm_mday = d.day();
  parts.tm_hour = t.hour();
  parts.tm_min = t.minute();
  parts.tm_sec = t.second();
  // Qt counts Monday as 1 to Sunday as 7, tm_wday from Sunday as 0: 7 % 7 gives 0.
  parts.tm_wday = d.dayOfWeek() % 7;
  parts.tm_yday = d.dayOfYear() - 1;
  parts.tm_isdst = -1;
  const std::wstring format = pattern.toStdWString();
  std::vector<wchar_t> buffer(limit);
  const std::size_t length = std::wcsftime(buffer.data(), limit, format.c_str(), &parts);
  return QString::fromWCharArray(buffer.data(), qsizetype(length));
}

}  // namespace platform
