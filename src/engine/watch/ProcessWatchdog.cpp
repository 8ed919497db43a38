#include "engine/watch/ProcessWatchdog.h"

#include "app/Logs.h"
#include "engine/watch/DetachedCommands.h"
#include "platform/Spawn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// The file name of a process's executable; empty when this user may not see it.
QString watchedExecutableName(const QString& processFolder) {
  QString target = QFile::symLinkTarget(processFolder + QStringLiteral("/exe"));
  // A program replaced on disk while it runs still counts as running.
  target.remove(QStringLiteral(" (deleted)"));
  return QFileInfo(target).fileName();
}

// Calls `visit(id, executable file name)` for every process this user may see.
template <class Visit>
void visitWatchedProcesses(const Visit& visit) {
  const QDir proc(QStringLiteral("/proc"));
  for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const pid_t id = entry.toInt(&number);
    if (!number) continue;
    const QString name = watchedExecutableName(proc.filePath(entry));
    if (!name.isEmpty()) visit(id, name);
  }
}

// The names a listed program is recognised by: the name the command line gives
// and, when that is a link (python3, sh), the name of the file it leads to,
// which is what /proc shows of a running copy.
QStringList recognisedNames(const QString& commandLine) {
  QStringList names{getProgramName(commandLine, false)};
  const QString resolved = QFileInfo(QFileInfo(getProgramName(commandLine, true)).canonicalFilePath()).fileName();
  if (!resolved.isEmpty() && resolved.compare(names.front(), Qt::CaseInsensitive) != 0) names << resolved;
  return names;
}

}  // namespace

std::vector<pid_t> runningProgramIds(const QString& fileName) {
  std::vector<pid_t> ids;
  visitWatchedProcesses([&](pid_t id, const QString& name) {
    if (name.compare(fileName, Qt::CaseInsensitive) == 0) ids.push_back(id);
  });
  return ids;
}

ProcessWatchdog::ProcessWatchdog() = default;

ProcessWatchdog::~ProcessWatchdog() {
  for (const auto& child : started_) {
    if (!child.process->reapIfEnded()) child.process->release();
  }
}

void ProcessWatchdog::checkMonitoredProcesses(const monitoredProcessesStruct& settings) {
  std::erase_if(started_, [](const StartedProgram& child) { return child.process->reapIfEnded(); });
  const QStringList& lines = settings.commandLines;
  std::vector<QStringList> names;
  names.reserve(std::size_t(lines.size()));
  for (const QString& commandLine : lines) names.push_back(recognisedNames(commandLine));
  // A child started here that has not ended runs, whatever /proc shows of it
  // (a script's interpreter, a program that renamed itself).
  std::vector<bool> running(std::size_t(lines.size()), false);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    running[std::size_t(i)] = std::any_of(started_.begin(), started_.end(),
                                          [&](const StartedProgram& child) { return child.commandLine == lines[i]; });
  }
  visitWatchedProcesses([&](pid_t, const QString& name) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i].contains(name, Qt::CaseInsensitive)) running[i] = true;
    }
  });
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (running[std::size_t(i)]) continue;
    const QString& commandLine = lines[i];
    const QString& name = names[std::size_t(i)].front();
    std::unique_ptr<platform::SpawnedProcess> process = startCommandLine(commandLine);
    if (!process) continue;  // a blank line of the list names no program
    if (process->started()) {
      writelog("%s not running starting %s", name, commandLine);
      started_.push_back({commandLine, std::move(process)});
    } else {
      logSystemError(nullptr, true, process->startError(), "%s not running error starting %s", name, commandLine);
    }
  }
}
