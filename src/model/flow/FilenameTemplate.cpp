/*
 * Turns a template's pattern list into one regular expression and cuts project code, group and
 * item code out of matching names. Matching needs compile() to have succeeded first; cutting reads
 * the settings alone. cutFileName builds a FieldRule for each field, lets extractField find its
 * inclusive start and end, then rewrites page numbers and tests for overlaps. The first failure
 * ends the cut with its text in `error`.
 */
#include "model/flow/FilenameTemplate.h"

#include "app/Logs.h"
#include "model/flow/AtlRegex.h"

#include <algorithm>

namespace {

const QString regexSpecials = QStringLiteral("\\.[]^-+(){}|!");

// The file name without its folder part.
QString plainName(const QString& path) {
  // Without a slash lastIndexOf gives -1, so the cut starts at 0 and keeps the whole text.
  return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The last occurrence of `marker` inside text[0..limit] (the whole text for -1).
int reverseFind(const QString& text, const QString& marker, int limit) {
  // The marker must end at or before `limit`: "a_b_c" with limit 2 is cut to "a_b", so "_" is
  // found at 1.
  const QString cut = limit < 0 ? text : text.left(limit + 1);
  return int(cut.lastIndexOf(marker));
}

// A field that was not cut has the range -1 to -1; testing `from` keeps it from counting as an
// overlap.
bool within(int value, int from, int to) { return value >= from && value <= to && from >= 0; }

// A page number as its decimal value: leading zeros go (one "0" stays).
QString decimalValue(const QString& digits) {
  // Works on the text, so a long number cannot overflow: "007" becomes "7", "000" becomes "0", and
  // an empty text stays empty.
  qsizetype first = 0;
  while (first < digits.size() - 1 && digits[first] == QLatin1Char('0')) ++first;
  return digits.mid(first);
}

}  // namespace

int clampedCutPosition(qint64 number) {
  constexpr qint64 farthest = 1'000'000;
  // Clamped while still 64 bits wide; narrowing first could turn a huge number into an arbitrary
  // small one.
  return int(std::clamp(number, -farthest, farthest));
}

FieldRule fieldRule(bool forward, FieldEnd from, FieldEnd to, bool numberForwards, bool relativeTo,
                    bool includeMarkers) {
  FieldRule rule;
  rule.forward = forward;
  rule.from = std::move(from);
  rule.to = std::move(to);
  rule.includeMarkers = includeMarkers;
  rule.numberForwards = numberForwards;
  rule.relativeTo = relativeTo;
  return rule;
}

// Both ends are inclusive. A forward rule fixes the start and looks right for the end; a backward
// rule fixes the end and looks left for the start. In "1234_007", forward from position 0 to
// marker "_" gives 0 to 3; backward from position 0 to "_" gives 5 to 7.
bool extractField(const QString& text, const FieldRule& rule, int& start, int& end) {
  const int length = int(text.size());
  start = -1;
  end = -1;
  if (rule.forward) {
    if (rule.from.position != -1) {
      start = rule.from.position;
    } else {
      start = int(text.indexOf(rule.from.text, 0));
      if (start != -1 && !rule.includeMarkers) start += int(rule.from.text.size());
    }
    if (start != -1) {
      if (rule.to.position != -1) {
        // A relative end is an offset from the start, not a length: start 5 with 2 covers 5 to 7,
        // three characters.
        end = rule.relativeTo ? start + rule.to.position : rule.to.position;
      } else {
        const int found = start <= length ? int(text.indexOf(rule.to.text, start)) : -1;
        // A marker that is not found leaves end at -2, which the range test at the bottom refuses.
        end = found - 1;
        if (found != -1 && rule.includeMarkers) end = found + int(rule.to.text.size()) - 1;
      }
    }
  } else {
    if (rule.from.position != -1) {
      // Counted from the back, position 0 is the last character: index 7 in a name of 8.
      end = rule.numberForwards ? rule.from.position : length - 1 - rule.from.position;
    } else {
      const int found = reverseFind(text, rule.from.text, -1);
      if (found != -1) end = rule.includeMarkers ? found + int(rule.from.text.size()) - 1 : found - 1;
    }
    if (end > 0) {
      if (rule.to.position != -1) {
        start = rule.relativeTo ? end - rule.to.position
                                : rule.numberForwards ? rule.to.position : length - 1 - rule.to.position;
      } else {
        start = reverseFind(text, rule.to.text, end);
        if (start != -1 && !rule.includeMarkers) start += int(rule.to.text.size());
      }
    }
  }
  // Each end is tested against the name, not against the other. Two adjacent markers pass as an
  // empty field: "A__B" between "_" and "_" gives start 2, end 1.
  return start >= 0 && start < length && end >= 0 && end < length;
}

// "*.PDF;AB*.EPS" becomes "^(.*\.PDF)|((AB)(.*\.EPS))". An empty list leaves just "^".
QString filenameTemplateType::buildPattern(const QString& extension) {
  QString result = QStringLiteral("^");
  const QStringList parts = extension.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  for (const QString& original : parts) {
    QString part;
    for (const QChar c : original) {
      if (c == QLatin1Char('*')) {
        part += QStringLiteral(".*");
        continue;
      }
      if (regexSpecials.contains(c)) part += QLatin1Char('\\');
      part += c;
    }
    // The text before the first wildcard forms a group of its own.
    const bool leadingGroup = !original.startsWith(QLatin1Char('*'));
    if (leadingGroup) {
      const qsizetype wildcard = part.indexOf(QStringLiteral(".*"));
      // Closes the leading group and opens one for the rest; without a wildcard this lands at the
      // end and the second group is empty.
      part.insert(wildcard == -1 ? part.size() : wildcard, QStringLiteral(")("));
      part.prepend(QLatin1Char('('));
    }
    result += QLatin1Char('(') + part + (leadingGroup ? QStringLiteral("))") : QStringLiteral(")")) + QLatin1Char('|');
  }
  if (result.endsWith(QLatin1Char('|'))) result.chop(1);
  return result;
}

bool filenameTemplateType::compile() {
  // In a list of alternatives "^" binds to the first and "$" to the last only, so the full match
  // rests on anchoredPattern below.
  const QString pattern = settings.regularexpression ? settings.extension
                                                     : buildPattern(settings.extension) + QLatin1Char('$');
  QString why;
  const std::optional<QString> translated = translateAtlRegex(pattern, &why);
  // A full match of the whole name, whatever alternatives the pattern holds.
  if (translated) {
    expression_ = QRegularExpression(QRegularExpression::anchoredPattern(*translated),
                                     QRegularExpression::CaseInsensitiveOption);
    if (!expression_.isValid()) why = expression_.errorString();
  }
  compiled_ = translated && expression_.isValid();
  if (!compiled_) {
    debugLog("regEx.Parse returned %i s: %s ext: %s", 1, pattern, settings.extension);
    debugLog("regEx.Parse %s", why);
    // An empty expression would match every name; it is compiled_ being false that makes
    // matchFileName refuse.
    expression_ = QRegularExpression();
  }
  return compiled_;
}

bool filenameTemplateType::matchFileName(const QString& path) const {
  if (!compiled_) return false;
  return expression_.match(plainName(path)).hasMatch();
}

// The target goes on matching by its earlier expression until compile() is called again.
void filenameTemplateType::copyFrom(const filenameTemplateType& other) {
  text = other.text;
  settings = other.settings;
}

FileNameParts filenameTemplateType::cutFileName(const QString& fullName, bool projectHasPages,
                                               bool strictPageNumber) const {
  FileNameParts parts;
  const QString name = plainName(fullName);
  const FilenameTemplateSettings& s = settings;
  // Gives an empty text for the end-before-start fields that extractField lets through.
  auto textOf = [&](int start, int end) { return end < start ? QString() : name.mid(start, end - start + 1); };

  if (!s.nopccheck) {
    if (!extractField(name, fieldRule(s.pcforward, s.pcfrom, s.pcto, s.pcnumberforwards, s.pcrelativeto),
                      parts.projectStart, parts.projectEnd)) {
      parts.error = QStringLiteral("Error 9: Could not extract project code from filename");
      return parts;
    }
    parts.projectCode = textOf(parts.projectStart, parts.projectEnd);
  }
  if (s.pgcheck) {
    if (!extractField(name, fieldRule(s.pgforward, s.pgfrom, s.pgto, s.pgnumberforwards, s.pgrelativeto),
                      parts.groupStart, parts.groupEnd)) {
      parts.error = QStringLiteral("Error 10: Could not extract project group");
      return parts;
    }
    parts.projectGroupCode = textOf(parts.groupStart, parts.groupEnd);
  }
  // The item then spans the whole name, extension included, so with `canoverlap` off a project
  // code or group cut from it always counts as an overlap.
  if (s.pnall) {
    parts.itemStart = 0;
    parts.itemEnd = int(name.size()) - 1;
    parts.itemCode = name;
  } else {
    if (!extractField(name, fieldRule(s.pnforward, s.pnfrom, s.pnto, s.pnnumberforwards, s.pnrelativeto),
                      parts.itemStart, parts.itemEnd)) {
      parts.error = QStringLiteral("Error 12: Could not extract itemcode/pagenumber");
      return parts;
    }
    parts.itemCode = textOf(parts.itemStart, parts.itemEnd);
  }
  if (projectHasPages) {
    // Runs from the back, so the message names the rightmost character that is no digit: "b" for
    // "12a4b".
    for (qsizetype i = parts.itemCode.size() - 1; i >= 0; --i) {
      const QChar c = parts.itemCode[i];
      if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) continue;
      if (s.checkpagenumber || strictPageNumber) {
        parts.error = platform::formatText("Error 1: Illegal character in page number %s, page number text : %s",
                                           QString(c), parts.itemCode);
        return parts;
      }
      parts.itemCodeNumeric = false;
      break;
    }
    // Only the text changes, "007" to "7"; itemStart and itemEnd still point at the digits in the
    // name.
    if (parts.itemCodeNumeric && !parts.itemCode.isEmpty()) parts.itemCode = decimalValue(parts.itemCode);
  }
  if (!s.canoverlap) {
    if (s.pgcheck) {
      if (within(parts.groupStart, parts.projectStart, parts.projectEnd) ||
          within(parts.groupEnd, parts.projectStart, parts.projectEnd)) {
        parts.error = platform::formatText("Project Group field %s overlaps with project field %s",
                                           parts.projectGroupCode, parts.projectCode);
        return parts;
      }
      if (within(parts.groupStart, parts.itemStart, parts.itemEnd) ||
          within(parts.groupEnd, parts.itemStart, parts.itemEnd)) {
        parts.error = platform::formatText("Project Group field %s overlaps with item field %s",
                                           parts.projectGroupCode, parts.itemCode);
        return parts;
      }
    }
    if (!s.nopccheck && (within(parts.projectStart, parts.itemStart, parts.itemEnd) ||
                         within(parts.projectEnd, parts.itemStart, parts.itemEnd))) {
      parts.error = platform::formatText("Project field %s overlaps with item field %s", parts.projectCode,
                                         parts.itemCode);
      return parts;
    }
  }
  return parts;
}
