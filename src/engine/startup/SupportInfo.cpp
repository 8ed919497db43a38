/*
 * Collects the versions of the libraries and outside programs and joins them with build,
 * statistics and platform facts into one text. componentVersions asks the outside programs one
 * after another through programVersion, which reads their output from a pipe under a time limit
 * and a stop request; versionLine turns an empty answer into "not found". supportInfoText starts
 * no program: it takes the version lines ready-made and only looks programs up on the search path.
 */
#include "engine/startup/SupportInfo.h"

#include "pdf/QpdfVersion.h"
#include "platform/Spawn.h"
#include "platform/UniqueFd.h"

#include <QStandardPaths>
#include <QSysInfo>

#include <algorithm>
#include <chrono>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// The limit holds for one program, so three that hang take about nine seconds together.
constexpr int versionTimeoutMs = 3000;
// How often a wait on a program looks at the stop request.
constexpr int stopCheckMs = 50;
// Output beyond this is still read but thrown away; if reading stopped, a program with much to say
// would block on a full pipe and never end.
constexpr qsizetype maxVersionOutput = 64 * 1024;

// The version a program prints for its version option (the first word of
// its first line that starts with a digit); empty when it is missing, fails,
// takes too long or `stop` ends it. Started with posix_spawn like every
// outside program.
QString programVersion(const QString& name, const QStringList& arguments, const std::stop_token& stop) {
  if (stop.stop_requested()) return {};
  const QString path = QStandardPaths::findExecutable(name);
  if (path.isEmpty()) return {};
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return {};
  const platform::UniqueFd readEnd(ends[0]);
  platform::UniqueFd writeEnd(ends[1]);
  platform::SpawnRequest request;
  request.program = path;
  request.arguments = arguments;
  request.standardOutput = writeEnd.get();
  // Both streams go into the one pipe because some programs, such as Graphviz's dot, print their
  // version on the standard error.
  request.standardError = writeEnd.get();
  platform::SpawnedProcess child(request);
  // The parent's copy of the write end has to be closed, or read() would never report the end of
  // the output after the child has gone.
  writeEnd.reset();
  if (!child.started()) return {};
  QByteArray output;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(versionTimeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || stop.stop_requested()) {
      child.endGroup(SIGKILL);
      return {};
    }
    pollfd wait{readEnd.get(), POLLIN, 0};
    // Sleeps for the shorter of the time left and one stop check: 50 ms with 3000 ms left, 20 ms
    // with 20 ms left. A stop request is therefore noticed within about 50 ms.
    const int ready = ::poll(&wait, 1, int(std::min<std::chrono::milliseconds::rep>(left.count(), stopCheckMs)));
    if (ready < 0 && errno != EINTR) {
      child.endGroup(SIGKILL);
      return {};
    }
    // Zero is a slice without output, a negative value here an interrupted wait; both go back to
    // test the deadline and the stop request.
    if (ready <= 0) continue;
    char chunk[4096];
    const ssize_t read = ::read(readEnd.get(), chunk, sizeof chunk);
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) break;
    // The first line is all that is read of it.
    if (output.size() < maxVersionOutput) output.append(chunk, read);
  }
  // A program that ends with an error counts as not found, whatever it printed.
  if (child.waitForEnd() != 0) return {};
  const QString line = QString::fromLocal8Bit(output).section(QLatin1Char('\n'), 0, 0);
  // The line "tool version 1.2 beta" gives 1.2; a line without a word that starts with a digit is
  // returned whole.
  for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    if (word.front().isDigit()) return word;
  }
  return line.trimmed();
}

QString versionLine(const QString& component, const QString& version) {
  return QStringLiteral("%1 version : %2").arg(component, version.isEmpty() ? QStringLiteral("not found") : version);
}

}  // namespace

// The entries of a braced list are evaluated from left to right, so the programs run one at a time
// and a stop during one makes those after it return at once.
QStringList componentVersions(const std::stop_token& stop) {
  return {versionLine(QStringLiteral("Qt"), QString::fromLatin1(qVersion())),
          versionLine(QStringLiteral("qpdf"), pdf::qpdfVersion()),
          versionLine(QStringLiteral("Ghostscript"),
                      programVersion(QStringLiteral("gs"), {QStringLiteral("--version")}, stop)),
          versionLine(QStringLiteral("ImageMagick"),
                      programVersion(QStringLiteral("convert"), {QStringLiteral("-version")}, stop)),
          versionLine(QStringLiteral("Graphviz"), programVersion(QStringLiteral("dot"), {QStringLiteral("-V")}, stop))};
}

QString supportInfoText(const SupportFacts& facts, const QStringList& components) {
  QString text = QStringLiteral("Vandrel support info\n");
  text += QStringLiteral("Build Time: %1\n").arg(facts.buildText);
  text += QStringLiteral("Actions have processed: %1\n").arg(facts.processed);
  text += QStringLiteral("Files read: %1\n").arg(facts.read);
  for (const QString& line : components) text += line + QLatin1Char('\n');
  text += QStringLiteral("Platforminfo :  %1, kernel %2 (%3)\n")
              .arg(QSysInfo::prettyProductName(), QSysInfo::kernelVersion(), QSysInfo::currentCpuArchitecture());
  // This tests only whether the program is on the search path, so it can say found where the
  // version line says "not found" for a program that failed or took too long.
  const bool magick = !QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty();
  const bool ghostscript = !QStandardPaths::findExecutable(QStringLiteral("gs")).isEmpty();
  text += magick ? QStringLiteral("Imagemagick found\n") : QStringLiteral("Imagemagick not found\n");
  text += ghostscript ? QStringLiteral("Ghostscript found\n") : QStringLiteral("Ghostscript not found\n");
  text += QStringLiteral("Vandrel path : %1\n").arg(facts.programFolder);
  return text;
}
