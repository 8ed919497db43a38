// The $ variables, the week number and the date conversions in texts that
// actions build from a file (target names, zip names, notifications, mails,
// distribution expressions).
#include "model/files/File.h"
#include "model/files/FileModel.h"
#include "model/files/FileVariables.h"

#include "model/files/StoredItemCodes.h"
#include "platform/TimeFormat.h"

#include <QDateTime>


namespace {

constexpr std::size_t dateLimit = 128;  // a formatted text this long or longer comes out empty

bool isRegexSpecial(QChar c) {
  static const QString specials = QStringLiteral(".[]^-?+*()\\$|!");
  return specials.contains(c);
}

QString escaped(const QString& value, bool escape) {
  if (!escape) return value;
  QString out;
  out.reserve(value.size() * 2);
  for (const QChar c : value) {
    if (isRegexSpecial(c)) out += QLatin1Char('\\');
    out += c;
  }
  return out;
}

// The C library's time formatting of the whole text for `now`.
QString formatDateText(const QString& text, const QDateTime& now) {
  return platform::formatLocalTime(text, now, dateLimit);
}

}  // namespace

int weekNumber(const QDate& day) {
  // Weeks run Sunday to Saturday and belong to the year of their Thursday.
  const QDate thursday = day.addDays(4 - day.dayOfWeek() % 7);
  const int firstDayWeekday = QDate(thursday.year(), 1, 1).dayOfWeek() % 7;
  const int w = firstDayWeekday > 4 ? firstDayWeekday - 7 : firstDayWeekday;
  const int firstThursday = 4 - w;  // day of the year, from 0
  return (thursday.dayOfYear() - 1 - firstThursday) / 7 + 1;
}

QString File::expandVariables(const QString& text, bool formatDate, bool escape) const {
  return expandFileVariables(*this, text, formatDate, escape, QDateTime::currentDateTime());
}

QString expandFileVariables(const File& file, const QString& text, bool formatDate, bool escape,
                            const QDateTime& now) {
  QString result = text;
  result.replace(QLatin1String("%WW"), QString::asprintf("%02i", weekNumber(now.date())));
  if (formatDate) result = formatDateText(result, now);

  // One pass: values are inserted as they are and never read as variables.
  struct Variable {
    QLatin1String name;
    QString value;
    bool escapable;
  };
  const QString title = file.name.left(std::max<qsizetype>(file.name.lastIndexOf(QLatin1Char('.')), 0));
  const Variable variables[] = {
      {QLatin1String("$projectcode"), file.projectCode, true},
      {QLatin1String("$itemcode"), file.itemCode, true},
      {QLatin1String("$filename"), file.name, true},
      {QLatin1String("$filesize"), QString::number(file.size), false},
      {QLatin1String("$folder"), file.folder, true},
      {QLatin1String("$fullpath"), file.folder + file.name, true},
      {QLatin1String("$filetitle"), file.name.contains(QLatin1Char('.')) ? title : file.name, true},
  };
  QString out;
  out.reserve(result.size());
  qsizetype i = 0;
  while (i < result.size()) {
    const qsizetype dollar = result.indexOf(QLatin1Char('$'), i);
    if (dollar < 0) {
      out += QStringView(result).mid(i);
      break;
    }
    out += QStringView(result).mid(i, dollar - i);
    const QStringView rest = QStringView(result).mid(dollar);
    const Variable* match = nullptr;
    for (const Variable& variable : variables) {
      if (rest.startsWith(variable.name)) {
        match = &variable;
        break;
      }
    }
    if (match) {
      out += match->escapable ? escaped(match->value, escape) : match->value;
      i = dollar + match->name.size();
      continue;
    }
    if (rest.startsWith(QLatin1String("$id"))) {
      qsizetype end = 3;
      while (end < rest.size() && rest[end].isDigit() && rest[end].unicode() < 128) ++end;
      const int field = rest.mid(3, end - 3).toInt();
      if (storedItemCodesType* list = field != 0 ? itemCodesOf(file) : nullptr) {
        storedItemCodesType& codes = *list;
        std::lock_guard lock(codes.mutex());
        if (const itemCodeEntry* entry = codes.lookup(file.itemCode, file.projectCode, false)) {
          if (const auto value = entry->getMeta(field)) out += escaped(*value, escape);
        }
      }
      i = dollar + end;
      continue;
    }
    out += QLatin1Char('$');
    i = dollar + 1;
  }
  return out;
}
