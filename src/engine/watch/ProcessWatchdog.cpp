#include "engine/watch/ProcessWatchdog.h"

#include "app/Logs.h"
#include "engine/watch/DetachedCommands.h"
#include "platform/Spawn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The resolved path of a process's executable; empty when this user may not see it.
QString watchedExecutable(const QString& processFolder) {
  QString target = QFile::symLinkTarget(processFolder + QStringLiteral("/exe"));
  // A program replaced on disk while it runs still counts as running.
  target.remove(QStringLiteral(" (deleted)"));
  return target;
}

// The arguments of a process (its argv) with relative ones resolved against
// its working folder and links resolved; empty texts for what does not exist.
QStringList resolvedArguments(const QString& processFolder) {
  QFile file(processFolder + QStringLiteral("/cmdline"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QDir folder(QFile::symLinkTarget(processFolder + QStringLiteral("/cwd")));
  QStringList resolved;
  for (const QByteArray& argument : file.read(64 * 1024).split('\0')) {
    resolved << QFileInfo(folder.absoluteFilePath(QFile::decodeName(argument))).canonicalFilePath();
  }
  return resolved;
}

// Calls `visit(id, executable path, /proc folder)` for every process of the
// service's own user: another account's program cannot stand in for a
// watched one (a root service sees them all).
template <class Visit>
void visitWatchedProcesses(const Visit& visit) {
  const uid_t user = ::geteuid();
  const QDir proc(QStringLiteral("/proc"));
  for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const pid_t id = entry.toInt(&number);
    if (!number) continue;
    const QString folder = proc.filePath(entry);
    struct stat status {};
    if (::stat(QFile::encodeName(folder).constData(), &status) != 0 || status.st_uid != user) continue;
    const QString executable = watchedExecutable(folder);
    if (!executable.isEmpty()) visit(id, executable, folder);
  }
}

bool isElfFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArray("\x7f" "ELF", 4);
}

// How a listed program is recognised among the running processes.
struct Recognition {
  // A line naming a bare program: the name the command line gives and, when
  // that is a link (python3, sh), the name of the file it leads to, which is
  // what /proc shows of a running copy.
  QStringList names;
  // A line naming a path: the resolved path of the executable; for a script
  // (no ELF file) the interpreter the kernel runs shows instead, with the
  // script among its first arguments.
  QString executable;
  bool script = false;
  // The first argument that names an existing file (the script an
  // interpreter runs): it must be among the process's arguments.
  QString scriptArgument;

  explicit Recognition(const QString& commandLine) {
    const QString program = getProgramName(commandLine, true);
    if (!program.contains(QLatin1Char('/'))) {
      names << getProgramName(commandLine, false);
      const QString resolved = QFileInfo(QFileInfo(program).canonicalFilePath()).fileName();
      if (!resolved.isEmpty() && resolved.compare(names.front(), Qt::CaseInsensitive) != 0) names << resolved;
      return;
    }
    executable = QFileInfo(program).canonicalFilePath();
    if (executable.isEmpty()) executable = QDir::cleanPath(QFileInfo(program).absoluteFilePath());
    script = !isElfFile(executable);
    const QStringList arguments = splitCommandLine(commandLine);
    for (qsizetype i = 1; i < arguments.size(); ++i) {
      if (arguments[i].startsWith(QLatin1Char('-'))) continue;
      const QFileInfo file(arguments[i]);
      if (file.isFile()) scriptArgument = file.canonicalFilePath();
      break;
    }
  }

  bool matches(const QString& processExecutable, const QString& processFolder) const {
    if (executable.isEmpty()) return names.contains(QFileInfo(processExecutable).fileName(), Qt::CaseInsensitive);
    if (!script && processExecutable != executable) return false;
    if (!script && scriptArgument.isEmpty()) return true;
    const QStringList arguments = resolvedArguments(processFolder);
    if (script && !arguments.mid(1, 3).contains(executable)) return false;
    return scriptArgument.isEmpty() || arguments.mid(1).contains(scriptArgument);
  }
};

}  // namespace

std::vector<pid_t> runningProgramIds(const QString& fileName) {
  std::vector<pid_t> ids;
  visitWatchedProcesses([&](pid_t id, const QString& executable, const QString&) {
    if (QFileInfo(executable).fileName().compare(fileName, Qt::CaseInsensitive) == 0) ids.push_back(id);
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
  std::vector<Recognition> recognitions;
  recognitions.reserve(std::size_t(lines.size()));
  for (const QString& commandLine : lines) recognitions.emplace_back(commandLine);
  // A child started here that has not ended runs, whatever /proc shows of it
  // (a script's interpreter, a program that renamed itself).
  std::vector<bool> running(std::size_t(lines.size()), false);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    running[std::size_t(i)] = std::any_of(started_.begin(), started_.end(),
                                          [&](const StartedProgram& child) { return child.commandLine == lines[i]; });
  }
  visitWatchedProcesses([&](pid_t, const QString& executable, const QString& folder) {
    for (std::size_t i = 0; i < recognitions.size(); ++i) {
      if (!running[i] && recognitions[i].matches(executable, folder)) running[i] = true;
    }
  });
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (running[std::size_t(i)]) continue;
    const QString& commandLine = lines[i];
    const QString name = getProgramName(commandLine, false);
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
