/*
 * Reads the watched command lines from the kept root attributes, writes them back in place, and
 * splits a command line into program and arguments. The attributes form a group: an enable switch,
 * a count and one numbered attribute for each line. Writing leaves the list alone when the group
 * already says the same, and otherwise rebuilds the group as one block. Both splitting functions
 * share one rule for where the program ends, and that rule may look at the disk.
 */
#include "model/settings/MonitoredProcesses.h"

#include <QFileInfo>

#include <algorithm>

namespace {

const QString watchdogEnableName = QStringLiteral("enablemonitorexternalprocesses");
const QString watchdogCountName = QStringLiteral("nummonitorexternalprocesses");
const QString watchdogLinePrefix = QStringLiteral("monitorexternalprocess");

bool isWatchdogAttribute(const QString& name) {
  if (name == watchdogEnableName || name == watchdogCountName) return true;
  if (!name.startsWith(watchdogLinePrefix)) return false;
  bool number = false;
  name.mid(watchdogLinePrefix.size()).toInt(&number);
  // "monitorexternalprocess12" belongs to the group because "12" is a number; the bare prefix or
  // one followed by letters does not.
  return number;
}

// The pointer leads into `kept` and holds only until that vector changes. Null means absent, which
// differs from an empty value.
const QString* watchdogValue(const std::vector<RootSettings::Kept>& kept, const QString& name) {
  for (const RootSettings::Kept& entry : kept) {
    if (entry.attribute.name == name) return &entry.attribute.value;
  }
  return nullptr;
}

// The program of a command line and where its arguments begin. A quoted
// program is the quoted text; otherwise it ends at the first blank, unless
// only a longer text up to a blank names an existing file (a path with
// blanks, found the way Windows finds an unquoted one).
struct CommandProgram {
  QString program;
  qsizetype argumentsStart = 0;
};

CommandProgram commandProgram(const QString& commandLine) {
  if (commandLine.startsWith(QLatin1Char('"'))) {
    const qsizetype close = commandLine.indexOf(QLatin1Char('"'), 1);
    // The arguments start right after the closing quote. Without a closing quote the line falls
    // through to the rule for blanks, with the opening quote still part of it.
    if (close > 0) return {commandLine.mid(1, close - 1), close + 1};
  }
  const qsizetype first = commandLine.indexOf(QLatin1Char(' '));
  if (first < 0) return {commandLine, commandLine.size()};
  // For `C:\My Tools\run.exe -v` the first blank gives `C:\My`. If that is no file, the next blank
  // gives `C:\My Tools\run.exe`, which is taken if it exists. When no candidate exists the first
  // blank decides after all, so the result can change with the files on the disk.
  if (!QFileInfo(commandLine.left(first)).isFile()) {
    for (qsizetype blank = commandLine.indexOf(QLatin1Char(' '), first + 1); blank > 0;
         blank = commandLine.indexOf(QLatin1Char(' '), blank + 1)) {
      if (QFileInfo(commandLine.left(blank)).isFile()) return {commandLine.left(blank), blank};
    }
    if (QFileInfo(commandLine).isFile()) return {commandLine, commandLine.size()};
  }
  return {commandLine.left(first), first};
}

}  // namespace

monitoredProcessesStruct monitoredProcessesStruct::of(const std::vector<RootSettings::Kept>& kept) {
  monitoredProcessesStruct settings;
  const QString* enable = watchdogValue(kept, watchdogEnableName);
  settings.enabled = enable && enable->trimmed().toInt() != 0;
  const QString* count = watchdogValue(kept, watchdogCountName);
  // The clamp bounds the loop whatever count the file holds; a negative or unreadable count gives
  // no lines.
  const int lines = count ? std::clamp(count->trimmed().toInt(), 0, maxCommandLines) : 0;
  for (int i = 0; i < lines; ++i) {
    const QString* line = watchdogValue(kept, watchdogLinePrefix + QString::number(i));
    // A missing number leaves an empty line in its place, so the lines after it keep their
    // positions.
    settings.commandLines << (line ? *line : QString());
  }
  return settings;
}

void monitoredProcessesStruct::writeInto(std::vector<RootSettings::Kept>& kept) const {
  // Equal settings leave the attributes untouched, including spellings such as an enable value of
  // "2", which a rewrite would turn into "1".
  if (of(kept) == *this) return;
  // The group goes where it was read; a new group after the last attribute the writer writes.
  auto first = std::find_if(kept.begin(), kept.end(), [](const RootSettings::Kept& entry) {
    return isWatchdogAttribute(entry.attribute.name);
  });
  // `after` is copied and `at` computed before the erase, which invalidates `first`. The index
  // still fits afterwards because no group entry stands before it: from A, group, B, group the
  // erase leaves A, B, and the new block goes in at 1, between them.
  const QString after = first == kept.end() ? QStringLiteral("indesignfonts") : first->after;
  const auto at = std::distance(kept.begin(), first == kept.end() ? kept.end() : first);
  std::erase_if(kept, [](const RootSettings::Kept& entry) { return isWatchdogAttribute(entry.attribute.name); });
  std::vector<RootSettings::Kept> group;
  // Off is written by leaving the switch out, which `of` reads as disabled.
  if (enabled) group.push_back({after, {watchdogEnableName, QStringLiteral("1")}});
  group.push_back({after, {watchdogCountName, QString::number(commandLines.size())}});
  for (qsizetype i = 0; i < commandLines.size(); ++i) {
    group.push_back({after, {watchdogLinePrefix + QString::number(i), commandLines[i]}});
  }
  kept.insert(kept.begin() + std::min<std::ptrdiff_t>(at, std::ptrdiff_t(kept.size())), group.begin(), group.end());
}

QString getProgramName(const QString& commandLine, bool withFolder) {
  const QString program = commandProgram(commandLine).program;
  // Without a separator both searches give -1, so `mid(0)` returns the whole program.
  if (withFolder) return program;
  // Lines written on Windows name their folders with backslashes.
  return program.mid(std::max(program.lastIndexOf(QLatin1Char('/')), program.lastIndexOf(QLatin1Char('\\'))) + 1);
}

QStringList splitCommandLine(const QString& commandLine) {
  const CommandProgram part = commandProgram(commandLine);
  // The program comes first even when it is empty, so the result has at least one entry.
  QStringList parts{part.program};
  QString current;
  bool quoted = false;
  bool inArgument = false;
  for (qsizetype i = part.argumentsStart; i < commandLine.size(); ++i) {
    const QChar c = commandLine[i];
    if (c == QLatin1Char('"')) {
      quoted = !quoted;
      // A quote opens an argument even if nothing follows, so `""` yields an empty one. `"run.exe"
      // a"b c" ""` gives run.exe, `ab c` and an empty text: quotes are dropped, and blanks between
      // them do not split.
      inArgument = true;
    } else if (c == QLatin1Char(' ') && !quoted) {
      if (inArgument) parts << current;
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  // The last argument has no blank after it and is added here; an unclosed quote runs to the end
  // of the line.
  if (inArgument) parts << current;
  return parts;
}
