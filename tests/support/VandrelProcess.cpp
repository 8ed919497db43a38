/*
 * Starts the built program as a child process bound to one program folder and lets tests follow it
 * through its log file. inProgramFolder() prepares the environment and output choice before the
 * child starts; after that, waitForTrace() watches the folder while terminate(), kill() and
 * waitForExit() pass through to the process.
 */
#include "support/VandrelProcess.h"

#include "support/TestSupport.h"

#include <csignal>

namespace testsupport {

namespace {

ChildOptions inProgramFolder(const QString& programFolder, const QStringList& arguments, VandrelProcess::Output output,
                             const std::vector<std::pair<QString, QString>>& environment) {
  ChildOptions options;
  options.environment = environment;
  // Added after the caller's entries so that programFolder wins over a VANDREL_HOME among them.
  options.environment.emplace_back(QStringLiteral("VANDREL_HOME"), programFolder);
#ifdef VANDREL_TSAN_WINDOW_SUPPRESSIONS
  // The window program runs Qt's own threads, which ThreadSanitizer cannot
  // follow: it is checked with the window's suppressions (the later entry wins).
  if (!arguments.contains(QStringLiteral("-service")))
    options.environment.emplace_back(QStringLiteral("TSAN_OPTIONS"),
                                     qEnvironmentVariable("TSAN_OPTIONS") +
                                         QStringLiteral(":suppressions=" VANDREL_TSAN_WINDOW_SUPPRESSIONS));
#endif
  options.forwardOutput = output == VandrelProcess::Output::forwarded;
  return options;
}

}  // namespace

VandrelProcess::VandrelProcess(const QString& programFolder, const QStringList& arguments, Output output,
                               const std::vector<std::pair<QString, QString>>& environment)
    : folder_(programFolder), process_(programPath(), arguments, inProgramFolder(programFolder, arguments, output, environment)) {}

QString VandrelProcess::programPath() { return binaryDir() + QStringLiteral("/src/vandrel"); }

bool VandrelProcess::waitForTrace(const QString& text, int timeoutMs) const {
  // Rereads the whole log at each poll. A file not yet there reads as empty, so waiting can begin
  // before the log exists; text already in the file before the call counts too.
  return eventually(
      [&] { return QString::fromUtf8(readFile(folder_ + QStringLiteral("/debugLog.txt"))).contains(text); }, timeoutMs,
      50);
}

void VandrelProcess::terminate() { process_.signal(SIGTERM); }

void VandrelProcess::kill() { process_.kill(); }

int VandrelProcess::waitForExit(int timeoutMs) { return process_.waitForExit(timeoutMs); }

}  // namespace testsupport
