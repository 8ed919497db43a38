/*
 * Converts between Unix time and packed DOS date and time, and reduces item names to relative
 * paths. Both time conversions use the process's local time zone, so a stored value reads back
 * differently under another zone.
 */
#include "app/zip/ZipFormat.h"

#include <QRegularExpression>
#include <QStringList>

#include <ctime>

namespace zip::format {

std::uint32_t toDosDateTime(std::int64_t unixTime) {
  const std::time_t t = static_cast<std::time_t>(unixTime);
  std::tm local{};
  if (!localtime_r(&t, &local)) return (1u << 21) | (1u << 16);  // 1980-01-01
  const int year = local.tm_year + 1900;
  if (year < 1980) return (1u << 21) | (1u << 16);
  // 2107-12-31 23:59:58, the last time the fields can hold; seconds are stored halved, so 29 means
  // 58.
  if (year > 2107) return (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
  const std::uint32_t date = (static_cast<std::uint32_t>(year - 1980) << 9) |
                             (static_cast<std::uint32_t>(local.tm_mon + 1) << 5) |
                             static_cast<std::uint32_t>(local.tm_mday);
  const std::uint32_t time = (static_cast<std::uint32_t>(local.tm_hour) << 11) |
                             (static_cast<std::uint32_t>(local.tm_min) << 5) |
                             static_cast<std::uint32_t>(local.tm_sec / 2);
  return (date << 16) | time;
}

std::int64_t fromDosDateTime(std::uint32_t dosDateTime) {
  std::tm local{};
  // DOS years count from 1980 and tm_year from 1900, hence 80.
  local.tm_year = static_cast<int>((dosDateTime >> 25) & 0x7F) + 80;
  local.tm_mon = static_cast<int>((dosDateTime >> 21) & 0x0F) - 1;
  local.tm_mday = static_cast<int>((dosDateTime >> 16) & 0x1F);
  local.tm_hour = static_cast<int>((dosDateTime >> 11) & 0x1F);
  local.tm_min = static_cast<int>((dosDateTime >> 5) & 0x3F);
  local.tm_sec = static_cast<int>(dosDateTime & 0x1F) * 2;
  // Lets mktime work out whether daylight saving applied on that date.
  local.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&local));
}

std::optional<QString> safeRelativePath(const QString& name) {
  if (name.isEmpty() || name.contains(QChar(0))) return std::nullopt;
  if (name.front() == u'/' || name.front() == u'\\') return std::nullopt;
  if (name.size() >= 2 && name[1] == u':') return std::nullopt;
  QStringList parts;
  // Empty and "." parts vanish, so "a//b\.\c" becomes "a/b/c". Any ".." refuses the name, even
  // "a/../b", which would stay inside.
  for (const QString& part : name.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts)) {
    if (part == u"..") return std::nullopt;
    if (part != u".") parts.append(part);
  }
  // Reached by names such as "." or "./", which name no item.
  if (parts.isEmpty()) return std::nullopt;
  return parts.join(u'/');
}

}  // namespace zip::format
