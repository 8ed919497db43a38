// The vandrel program: crash handling first, then the application object's
// start, service loop and exit, with the engine plugged into its hooks.
#include "actions/ActionFactory.h"
#include "app/CVandrelApp.h"
#include "app/CommandLineHelp.h"
#include "app/QtArguments.h"
#include "app/crash/MiniDumper.h"
#include "app/ServiceCommand.h"
#include "app/WorkerCrash.h"
#include "engine/startup/FlowCommands.h"
#include "gui/mainframe/ApplicationStart.h"
#include "program/ProgramEngine.h"
#include "platform/BrokenPipes.h"
#include "platform/GuiChannel.h"
#include "platform/HeapSettings.h"

#include <QCoreApplication>

#include <libxml/parser.h>

#include <cstdio>

#include <sys/stat.h>

int main(int argc, char* argv[]) {
  // Help, the version and mistyped switches are answered before anything starts.
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  if (const auto code = answerCommandLine(arguments)) return *code;
  // Logs, settings and data files name hosts, users and files: everything the
  // program makes is its owner's alone (copies it delivers keep their source's bits).
  ::umask(077);
  platform::ignoreBrokenPipes();
  platform::keepFreedHeapForReuse();
  MiniDumper::install(QStringLiteral("Vandrel"));
  // libxml2 sets up its global state on first use, which is not safe from
  // several workers at once.
  xmlInitParser();
  // A start without -service opens the main window; the service and the
  // command forms stay on Qt Core and run without a display.
  const bool serviceStart = CommandLineSwitches::parse(withoutQtOptions(arguments)).service;
  const bool windowStart = !serviceStart && (gui::displayAvailable() || !platformOption(arguments).isEmpty());
  const std::unique_ptr<QCoreApplication> application = gui::makeApplication(argc, argv, windowStart);
  // The settings files a flow command reads build real actions.
  if (const auto code = runFlowCommand(QCoreApplication::applicationFilePath(), application->arguments().mid(1),
                                       actions::installActionReader)) {
    return *code;
  }
  if (const auto code = runServiceCommand(QCoreApplication::applicationFilePath(), application->arguments().mid(1))) {
    return *code;
  }
  if (!serviceStart && !windowStart) {
    std::fputs(gui::noDisplayMessage, stderr);
    return 1;
  }
  // No window reads what the service's files publish for one.
  if (serviceStart) platform::setGuiChannel(std::make_shared<platform::HeadlessGuiChannel>(false));
  CVandrelApp app;
  program::ProgramEngine engine(app);
  if (windowStart) engine.openWindowOnRun();
  // QApplication took its own options out already; the service start made none.
  if (!app.InitInstance(QCoreApplication::applicationFilePath(), withoutQtOptions(application->arguments().mid(1)))) {
    app.ExitInstance();
    return app.startFailureExitCode();
  }
  if (app.switches().testcrash) crashInWorker();
  const int code = app.run();
  app.ExitInstance();
  return code;
}
