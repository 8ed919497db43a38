// The list file of a prefix list: 8-bit text, one entry a line, fields
// separated by tabs: prefix, target, from text, to text, then the flags
// numberforwards, pnforward, removeprefix, removefromto and relativeto.
#include "actions/distribute/PrefixList.h"

#include "app/Logs.h"
#include "platform/AtomicFile.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QFileInfo>

namespace actions {
namespace {

// A longer line is not one a list maintainer writes.
constexpr qsizetype maxListLine = 10'000;
// Also sets the upper limit of a line: four fixed fields and five flags make nine.
constexpr int flagCount = 5;

// The whole field must be a number apart from surrounding blanks: " 7 " gives 7, while "12x" and
// an empty field give nothing.
std::optional<int> number(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  return ok ? std::optional<int>(value) : std::nullopt;
}

// The line parsed into an entry of the given type; the reason when it cannot be.
std::optional<prefixStruct> parseLine(const QString& line, int entryType, QString& why) {
  if (line.size() > maxListLine) {
    why = QStringLiteral("longer than %1 characters").arg(maxListLine);
    return std::nullopt;
  }
  // Empty fields are kept, so a line may leave its markers blank. A tab after the fourth field
  // opens an empty fifth one, which fails as a flag and drops the line.
  QStringList fields = line.split(QLatin1Char('\t'));
  if (fields.size() < 4) {
    why = QStringLiteral("fewer than four fields");
    return std::nullopt;
  }
  if (fields.size() > 4 + flagCount) {
    why = QStringLiteral("more than %1 fields").arg(4 + flagCount);
    return std::nullopt;
  }
  // Flags the line does not give stay 0.
  std::array<int, flagCount> flags{};
  for (int i = 0; i < fields.size() - 4; ++i) {
    const auto flag = number(fields[4 + i]);
    if (!flag || (*flag != 0 && *flag != 1)) {
      why = QStringLiteral("flag %1 is not 0 or 1").arg(i + 1);
      return std::nullopt;
    }
    flags[std::size_t(i)] = *flag;
  }
  // Lies between 0 and 5 after the checks above; a line of seven fields gives three flags.
  const int flagsGiven = int(fields.size()) - 4;
  // A text that is too long drops the whole line instead of being cut, since a shortened marker or
  // prefix would match other files.
  if (fields[2].size() > maxPrefixMarker || fields[3].size() > maxPrefixMarker) {
    why = QStringLiteral("a marker text is longer than %1 characters").arg(maxPrefixMarker);
    return std::nullopt;
  }
  if (fields[0].size() > maxPrefixText || fields[1].size() > maxPrefixText) {
    why = QStringLiteral("a text is longer than %1 characters").arg(maxPrefixText);
    return std::nullopt;
  }
  prefixStruct entry(entryType);
  entry.prefix = fields[0];
  // For folder, PitStop and Korvenda lists the target field is not used, and the entry keeps its
  // default target.
  if (entryType == prefixEntryProjectGroup || entryType == prefixEntryStatus) {
    const auto id = number(fields[1]);
    if (!id) {
      why = QStringLiteral("the target is not a number");
      return std::nullopt;
    }
    entry.prefixFolder = *id;
    // The id still has to be looked up; link replaces this mark with an index or a negative
    // result.
    entry.targetIndex = -2;
  } else if (entryType == prefixEntryText || entryType == prefixEntryText2) {
    entry.text = fields[1];
  }
  // The setters derive the positions from the texts, which locate needs before it can cut anything
  // from a name.
  entry.setFrom(fields[2]);
  entry.setTo(fields[3]);
  entry.numberForwards = flags[0] != 0;
  // A line without this flag switches forward off, although a newly made entry starts with it on.
  entry.forward = flags[1] != 0;
  entry.removePrefix = flags[2] != 0;
  if (flagsGiven >= 4) entry.removeFromTo = flags[3] != 0;
  if (flagsGiven >= 5) entry.relativeTo = flags[4] != 0;
  return entry;
}

// A field never holds the separators of the file.
QString field(QString text) {
  // Each separator becomes one blank, so the length is unchanged and a marker of ten characters
  // still fits when read back.
  for (QChar& c : text) {
    if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) c = QLatin1Char(' ');
  }
  return text;
}

}  // namespace

prefixListType::Entries prefixListType::parseList(const QByteArray& bytes, int* dropped) const {
  Entries parsed;
  int lineNumber = 0;
  int droppedLines = 0;
  for (QByteArray raw : bytes.split('\n')) {
    // Counted before blank lines are skipped, so the number in the log is the line's place in the
    // file.
    ++lineNumber;
    // The carriage return goes before the empty test; otherwise a blank line ending in CR LF would
    // be parsed and counted as dropped.
    if (raw.endsWith('\r')) raw.chop(1);
    if (raw.isEmpty()) continue;
    QString why;
    if (auto entry = parseLine(platform::fromAnsi(raw), entryType, why)) {
      parsed.push_back(std::move(*entry));
    } else {
      ++droppedLines;
      writelog("Prefix list %s: line %i dropped (%s)", listFile, lineNumber, why);
    }
  }
  if (dropped) *dropped = droppedLines;
  return parsed;
}

bool prefixListType::loadList(const QString& path) {
  QFile file(path.isEmpty() ? listFile : path);
  // Returning here leaves the present entries untouched.
  if (!file.open(QIODevice::ReadOnly)) return false;
  // The file has no field for source, regexp or lookup id, so loaded entries compare by name
  // without an expression. Dropped lines do not make the load fail.
  setEntries(parseList(file.readAll()));
  return true;
}

QByteArray prefixListType::listText() const {
  QByteArray text;
  for (const prefixStruct& entry : *entries()) {
    // Types whose target the file cannot carry get -1 to hold the column; parseLine skips it for
    // them.
    QString target = QStringLiteral("-1");
    if (entryType == prefixEntryProjectGroup || entryType == prefixEntryStatus) {
      target = QString::number(entry.prefixFolder);
    } else if (entryType == prefixEntryText || entryType == prefixEntryText2) {
      target = entry.text;
    }
    // Joined piece by piece: the texts may hold anything, "%" included.
    const QChar tab = QLatin1Char('\t');
    QString line = field(entry.prefix) + tab + field(target) + tab + field(entry.fromText) + tab + field(entry.toText);
    // The order must stay that of the flag indexes in parseLine: numberForwards is 0 and
    // relativeTo is 4. All five are written, so each line has nine fields.
    for (const bool flag : {entry.numberForwards, entry.forward, entry.removePrefix, entry.removeFromTo, entry.relativeTo}) {
      line += tab;
      line += QLatin1Char(flag ? '1' : '0');
    }
    line += QLatin1Char('\n');
    text += platform::toAnsi(line);
  }
  return text;
}

bool prefixListType::saveList(const QString& path) const {
  const QString target = path.isEmpty() ? listFile : path;
  // Neither a path nor a list file means there is nowhere to write, which is reported as a
  // failure.
  if (target.isEmpty()) return false;
  // Another system maintains the file: it keeps the permissions it has.
  const QFileDevice::Permissions permissions =
      QFileInfo::exists(target) ? QFile::permissions(target) : platform::ownerOnly;
  return platform::writeFileAtomically(target, listText(), permissions);
}

}  // namespace actions
