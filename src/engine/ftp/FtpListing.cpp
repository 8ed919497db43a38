/*
 * Turns the raw bytes of a directory listing into entries. The bytes are split at line feeds, then
 * each line is decoded and tried against the Unix pattern first and the DOS pattern second; a line
 * that fits neither drops out without an error. Both patterns are anchored at start and end, so a
 * line counts as a whole or not at all. Nothing is kept between calls except constant tables and
 * patterns: the year that a Unix line leaves out comes from the caller's `now`.
 */
#include "engine/ftp/FtpListing.h"

#include "engine/ftp/FtpNames.h"

#include <QRegularExpression>

namespace ftp {
namespace {

// A name that is not in the table gives -1 + 1 = 0, which the caller takes as "no month"; "Mar" is
// at index 2 and gives 3.
int monthNumber(const QString& name) {
  static const QStringList months = {QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                                     QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
                                     QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"),
                                     QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
  return static_cast<int>(months.indexOf(name.toLower())) + 1;
}

// The owner part first takes one word and takes a second only when the rest does not fit: in "1
// bob staff 512 Mar 5 09:30 a" the size cannot be "staff", so "staff" becomes the group. One space
// ends the date, so further spaces belong to the name.
std::optional<FtpListEntry> parseUnix(const QString& line, const QDateTime& now) {
  // type+permissions, links, owner [group], size, month, day, time-or-year, name
  static const QRegularExpression pattern(QStringLiteral(
      R"(^([-dlbcps])\S{9}\S*\s+\d+\s+(?:\S+\s+){1,2}?(\d+)\s+([A-Za-z]{3})\s+(\d{1,2})\s+(\d{1,2}:\d{2}|\d{4})\s(.+)$)"));
  const QRegularExpressionMatch match = pattern.match(line);
  if (!match.hasMatch()) return std::nullopt;
  const int month = monthNumber(match.captured(3));
  if (month == 0) return std::nullopt;
  FtpListEntry entry;
  const QChar kind = match.captured(1).at(0);
  entry.type = kind == QLatin1Char('d') ? FtpListEntry::Directory
               : kind == QLatin1Char('l') ? FtpListEntry::Link
                                          : FtpListEntry::File;
  entry.size = match.captured(2).toULongLong();
  entry.name = match.captured(6);
  if (entry.type == FtpListEntry::Link) {
    // "lib -> usr/lib" is listed as "lib". An arrow at position 0 is left alone, as cutting there
    // would leave an empty name.
    const qsizetype arrow = entry.name.indexOf(QStringLiteral(" -> "));
    if (arrow > 0) entry.name.truncate(arrow);
  }
  const int day = match.captured(4).toInt();
  const QString timeOrYear = match.captured(5);
  if (timeOrYear.contains(QLatin1Char(':'))) {
    // "HH" needs two digits, so "9:30" is padded to "09:30" first.
    const QTime time = QTime::fromString(timeOrYear.rightJustified(5, QLatin1Char('0')), QStringLiteral("HH:mm"));
    const QDate nowDate = now.toUTC().date();
    QDate date(nowDate.year(), month, day);
    // With `now` on 2 January 2025, "Dec 31" first becomes 31 December 2025, which is later than 3
    // January, and so falls back to 2024.
    if (date > nowDate.addDays(1)) date = QDate(nowDate.year() - 1, month, day);
    entry.modified = QDateTime(date, time, Qt::UTC);
  } else {
    entry.modified = QDateTime(QDate(timeOrYear.toInt(), month, day), QTime(0, 0), Qt::UTC);
  }
  return entry;
}

std::optional<FtpListEntry> parseDos(const QString& line) {
  static const QRegularExpression pattern(QStringLiteral(
      R"(^(\d{2})-(\d{2})-(\d{2}|\d{4})\s+(\d{1,2}):(\d{2})\s*([AaPp][Mm])?\s+(<DIR>|\d+)\s+(.+)$)"));
  const QRegularExpressionMatch match = pattern.match(line);
  if (!match.hasMatch()) return std::nullopt;
  int year = match.captured(3).toInt();
  // Two-digit years run from 1970 to 2069: "69" gives 2069 and "70" gives 1970.
  if (match.captured(3).size() == 2) year += year < 70 ? 2000 : 1900;
  int hour = match.captured(4).toInt();
  const QString half = match.captured(6).toLower();
  // 12 PM stays 12 and 12 AM becomes 0; without a suffix the hour is taken as a 24-hour one.
  if (half == QLatin1String("pm") && hour < 12) hour += 12;
  if (half == QLatin1String("am") && hour == 12) hour = 0;
  FtpListEntry entry;
  entry.name = match.captured(8);
  entry.type = match.captured(7) == QLatin1String("<DIR>") ? FtpListEntry::Directory : FtpListEntry::File;
  entry.size = entry.type == FtpListEntry::File ? match.captured(7).toULongLong() : 0;
  entry.modified = QDateTime(QDate(year, match.captured(1).toInt(), match.captured(2).toInt()),
                             QTime(hour, match.captured(5).toInt()), Qt::UTC);
  return entry;
}

}  // namespace

std::optional<FtpListEntry> parseListLine(const QString& line, const QDateTime& now) {
  std::optional<FtpListEntry> entry = parseUnix(line, now);
  if (!entry) entry = parseDos(line);
  if (!entry || entry->name == QLatin1String(".") || entry->name == QLatin1String("..")) return std::nullopt;
  return entry;
}

std::vector<FtpListEntry> parseListing(const QByteArray& raw, const QDateTime& now) {
  std::vector<FtpListEntry> entries;
  for (QByteArray line : raw.split('\n')) {
    // Decoding line by line keeps one name in Windows-1252 from changing how the UTF-8 names
    // around it are read.
    if (line.endsWith('\r')) line.chop(1);
    if (std::optional<FtpListEntry> entry = parseListLine(decodeServerName(line), now)) entries.push_back(std::move(*entry));
  }
  return entries;
}

}  // namespace ftp
