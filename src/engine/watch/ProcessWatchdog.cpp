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
  for (const auto& process : started_) {
    if (!process->reapIfEnded()) process->release();
  }
}

void ProcessWatchdog::checkMonitoredProcesses(const monitoredProcessesStruct& settings) {
  std::erase_if(started_, [](const auto& process) { return process->reapIfEnded(); });
  QStringList names;
  for (const QString& commandLine : settings.commandLines) names << getProgramName(commandLine, false);
  std::vector<bool> running(std::size_t(names.size()), false);
  visitWatchedProcesses([&](pid_t, const QString& name) {
    for (qsizetype i = 0; i < names.size(); ++i) {
      if (names[i].compare(name, Qt::CaseInsensitive) == 0) running[std::size_t(i)] = true;
    }
  });
  for (qsizetype i = 0; i < names.size(); ++i) {
    if (running[std::size_t(i)]) continue;
    const QString& commandLine = settings.commandLines[i];
    std::unique_ptr<platform::SpawnedProcess> process = startCommandLine(commandLine);
    if (!process) continue;  // a blank line of the list names no program
    if (process->started()) {
      writelog("%s not running starting %s", names[i], commandLine);
      started_.push_back(std::move(process));
    } else {
      logSystemError(nullptr, true, process->startError(), "%s not running error starting %s", names[i], commandLine);
    }
  }
}
