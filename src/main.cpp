// The vandrel program. Start-up grows into the full application object; for
// now it installs the crash handling, reads its switches, opens its logs in
// the program folder, recovers from a crash when started with "-crash", and
// ends.
#include <QCoreApplication>
#include <QDir>
#include <thread>

#include "app/CommandLine.h"
#include "app/CrashHistory.h"
#include "app/CrashRecovery.h"
#include "app/Logs.h"
#include "app/MessageBox.h"
#include "app/MiniDumper.h"
#include "app/Version.h"
#include "platform/IniProfile.h"
#include "platform/Paths.h"

namespace {

// "-testcrash": a worker that dereferences null, for the crash tests.
[[noreturn]] void crashInWorker() {
  std::thread worker([] {
    const CrashAltStack altStack;
    debugLog("-testcrash: worker dereferences null");
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
  });
  worker.join();
  std::abort();
}

}  // namespace

int main(int argc, char* argv[]) {
  MiniDumper::install(QStringLiteral("Vandrel"));
  QCoreApplication application(argc, argv);
  Logs& logs = Logs::instance();
  logs.setTraceOn(true);
  const CommandLineSwitches switches = CommandLineSwitches::parse(application.arguments().mid(1));
  const QString folder = platform::programFolder();
  QDir::setCurrent(folder);
  logs.setSlowLogging(switches.slowlogging);
  logs.setFolder(folder);
  logs.open();
  platform::IniProfile profile(platform::joinPath(folder, QStringLiteral("Vandrel.ini")));
  MiniDumper::configure({folder, QCoreApplication::applicationFilePath(), switches.restartArguments(false),
                         switches.restartArguments(true), QString::fromLatin1(vandrelBuildString), profile.path()});
  debugLog("Vandrel STARTING====== BUILD %s Command line : %s", vandrelBuildString, switches.commandLine);
  if (switches.testgui) MBOX("-testgui");

  if (switches.crash) {
    debugLog("starting Vandrel after crash");
    UnavailableCrashReportUploader uploader;
    CrashRecovery recovery(folder, profile, uploader, DumpServerSettings{},
                           [](const QString& line) { debugLog("Crash recovery : %s", line); });
    if (!recovery.run()) {
      debugLog("ExitInstance - Vandrel not started");
      logs.close();
      return 0;
    }
  }
  if (switches.testcrash) crashInWorker();

  debugLog("Vandrel ending");
  CrashHistory::resetAfterCleanExit(profile);
  logs.close();
  return 0;
}
