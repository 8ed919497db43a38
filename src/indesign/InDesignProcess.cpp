/*
 * Starts the InDesign program as a child process, connects to it over a socket in a private
 * folder, and takes both down again. The constructor makes the folder, spawns the child and
 * connects, in that order, and cleans up itself when a later step fails, as the destructor does
 * not run then. The destructor kills the child's process group before it removes the folder.
 * Separately, readProcessMemory gathers a process's memory figures from /proc.
 */
#include "indesign/InDesignProcess.h"

#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <csignal>
#include <cstdlib>
#include <sys/un.h>

namespace indesign {

namespace {

// Finds a line such as "VmRSS:   2048 kB" and gives its number in bytes, here 2097152; a missing
// field gives 0.
std::uint64_t kilobytesField(const QByteArray& status, const char* name) {
  for (const QByteArray& line : status.split('\n')) {
    if (!line.startsWith(name)) continue;
    const QList<QByteArray> words = line.simplified().split(' ');
    return words.size() >= 2 ? words[1].toULongLong() * 1024 : 0;
  }
  return 0;
}

QByteArray readProcFile(pid_t pid, const char* name) {
  QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.read(64 * 1024);
}

// mkdtemp's owner-only folder for the socket. A socket's path holds at most
// 107 bytes, so a parent that leaves too little room (a long TMPDIR) gives
// way to /tmp.
QString makeSocketFolder(const QString& parent) {
  // With the 108-byte sun_path of Linux, room is 108 - 24 = 84: 84 bytes of parent and 23 of
  // suffix make 107, leaving one for the closing zero.
  constexpr qsizetype room = qsizetype(sizeof(sockaddr_un::sun_path)) - qsizetype(sizeof("/indesign-XXXXXX/socket"));
  const QString base = QFile::encodeName(parent).size() <= room ? parent : QStringLiteral("/tmp");
  QByteArray pattern = QFile::encodeName(platform::joinPath(base, QStringLiteral("indesign-XXXXXX")));
  // mkdtemp replaces the X's in the buffer itself, so pattern holds the real name afterwards.
  if (!::mkdtemp(pattern.data())) return {};
  return QFile::decodeName(pattern);
}

}  // namespace

QString standinBesideProgram() {
  return platform::joinPath(QCoreApplication::applicationDirPath(), QStringLiteral("vandrel-indesign-standin"));
}

std::optional<ProcessMemory> readProcessMemory(pid_t pid) {
  const QByteArray status = readProcFile(pid, "status");
  const QByteArray stat = readProcFile(pid, "stat");
  // Either file can be unreadable once the process has ended.
  if (status.isEmpty() || stat.isEmpty()) return std::nullopt;
  ProcessMemory memory;
  memory.workingSet = kilobytesField(status, "VmRSS:");
  memory.peakWorkingSet = kilobytesField(status, "VmHWM:");
  memory.pageFileUse = kilobytesField(status, "VmData:");
  memory.peakPageFileUse = std::max(memory.pageFileUse, kilobytesField(status, "VmPeak:"));
  // The fields after the command name (which may hold blanks): minflt is
  // the 10th field of the line, majflt the 12th.
  const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
  // The split starts at field 3, so field n sits at index n - 3: minflt at 7, majflt at 9. A
  // shorter line leaves pageFaults as it was.
  if (fields.size() > 9) memory.pageFaults = fields[7].toULongLong() + fields[9].toULongLong();
  return memory;
}

InDesignProcess::InDesignProcess(const InDesignLaunch& launch) {
  socketFolder_ = makeSocketFolder(launch.socketParent);
  if (socketFolder_.isEmpty()) {
    throw InDesignError(hresult::unavailable, QStringLiteral("Cannot make a socket folder in %1").arg(launch.socketParent),
                        QStringLiteral("Vandrel"));
  }
  const QString socketPath = platform::joinPath(socketFolder_, QStringLiteral("socket"));
  platform::SpawnRequest request;
  request.program = launch.program;
  request.arguments = {QStringLiteral("--socket"), socketPath};
  for (const QString& folder : launch.fontFolders) request.arguments << QStringLiteral("--fonts") << folder;
  if (!launch.systemFonts) request.arguments << QStringLiteral("--no-system-fonts");
  if (!launch.faultsFile.isEmpty()) request.arguments << QStringLiteral("--faults") << launch.faultsFile;
  request.standardError = 2;
  child_ = std::make_unique<platform::SpawnedProcess>(request);
  if (!child_->started()) {
    QDir(socketFolder_).removeRecursively();
    throw InDesignError(hresult::unavailable,
                        QStringLiteral("Cannot start %1 (error %2)").arg(launch.program).arg(child_->startError()),
                        QStringLiteral("Vandrel"));
  }
  try {
    // startTimeout applies to connecting; later calls get callTimeout once the connection stands.
    connection_ = std::make_shared<InDesignConnection>(socketPath, launch.startTimeout);
  } catch (...) {
    terminate();
    QDir(socketFolder_).removeRecursively();
    throw;
  }
  connection_->setCallTimeout(launch.callTimeout);
}

InDesignProcess::~InDesignProcess() {
  terminate();
  QDir(socketFolder_).removeRecursively();
}

void InDesignProcess::terminate() {
  // Waits after the signal, so the child is not still using the socket folder when the caller
  // removes it.
  if (child_->endGroup(SIGKILL)) child_->waitForEnd();
}

// Sends the signal and returns without waiting for the end, unlike terminate.
void InDesignProcess::kill() { child_->endGroup(SIGKILL); }

}  // namespace indesign
