// The vandrel program: crash handling first, then the application object's
// start, service loop and exit.
#include "app/CVandrelApp.h"
#include "app/FlowCommands.h"
#include "app/Logs.h"
#include "app/MiniDumper.h"
#include "engine/crash/ZipFtpCrashReportUploader.h"

#include <QCoreApplication>

#include <cstdlib>
#include <thread>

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
  if (const auto code = runFlowCommand(QCoreApplication::applicationFilePath(), application.arguments().mid(1))) return *code;
  CVandrelApp& app = CVandrelApp::instance();
  app.hooks().makeCrashReportUploader = [] { return std::make_unique<ZipFtpCrashReportUploader>(); };
  if (!app.InitInstance(QCoreApplication::applicationFilePath(), application.arguments().mid(1))) {
    app.ExitInstance();
    return app.startFailureExitCode();
  }
  if (app.switches().testcrash) crashInWorker();
  const int code = app.run();
  app.ExitInstance();
  return code;
}
