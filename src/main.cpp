// The vandrel program: crash handling first, then the application object's
// start, service loop and exit, with the engine plugged into its hooks.
#include "actions/ActionFactory.h"
#include "app/CVandrelApp.h"
#include "app/CommandLineHelp.h"
#include "app/Logs.h"
#include "app/MiniDumper.h"
#include "app/ServiceCommand.h"
#include "app/Version.h"
#include "convert/CConvert.h"
#include "convert/StandinEngines.h"
#include "convert/types/PitstopWorker.h"
#include "engine/CPolling.h"
#include "engine/EngineServices.h"
#include "engine/CVandrelThread.h"
#include "engine/EngineServices.h"
#include "engine/WorkerRegistry.h"
#include "engine/crash/ZipFtpCrashReportUploader.h"
#include "engine/socket/SocketLink.h"
#include "engine/startup/FlowCommands.h"
#include "engine/startup/VandrelEngine.h"
#include "gui/AlertSounds.h"
#include "gui/EngineBackend.h"
#include "gui/WindowMode.h"
#include "indesign/CPhotoShop.h"
#include "indesign/FontImport.h"
#include "indesign/InDesignWorker.h"
#include "mail/MailWorkers.h"
#include "model/SettingsFile.h"

#include <QApplication>

#include <libxml/parser.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include <sys/stat.h>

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

// Plugs the engine into the application's start-up and shut-down, and tells
// the crash handling whether processing runs (the restart passes it on).
// The workers of the higher layers, made when the engine is.
struct LayerWorkers {
  std::shared_ptr<CConvert> converter;
  std::shared_ptr<CPitstop> preflight;
  std::shared_ptr<CPhotoShop> photoshop;
  std::shared_ptr<CInDesign> inDesign;
  std::optional<MailEnvironment> mail;
  std::shared_ptr<CSendEmail> sender;
};

void connectEngine(CVandrelApp& app, std::unique_ptr<VandrelEngine>& engine, LayerWorkers& workers) {
  CVandrelApp::Hooks& hooks = app.hooks();
  hooks.loadConfiguration = [&app, &engine, &workers] {
    engine = std::make_unique<VandrelEngine>(
        app.paths(), app.switches(), app.profile(),
        EngineIdentity{QString::fromLatin1(vandrelBuildString), app.computerName(), app.userName()});
    // The settings the engine reads build real actions.
    actions::installActionReader(engine->services().settingsFile.hooks());
    // The crash report tells whether this engine was processing; the hook
    // keeps the flags alive past the engine.
    MiniDumper::setProcessingRunningHook(
        [run = engine->services().flowModel.sharedRunState()] { return run->processingRunning.load(); });
    engine->setScreenshotCapture(gui::captureMainWindow);
    engine->setSoundPlayer(gui::AlertSounds::create());
    if (!engine->load()) return false;
    WorkerRegistry& registry = engine->scheduler()->workers();
    ConvertEnvironment convertEnvironment = convertEnvironmentFor(app.paths(), app.profile(), engine->sharedServices());
    convertEnvironment.imageMagickProgram = app.imageMagickPath();
    workers.converter = registerConvertWorker(registry, std::move(convertEnvironment));
    workers.mail = mailEnvironmentFor(app.profile(), app.switches(), engine->sharedServices());
    workers.sender = registerMailWorkers(registry, *workers.mail, engine->alertMails());
    plugInStandins(workers.converter->engines(), workers.converter->registry());
    // The configuration check reads the installation the worker found.
    PitstopEnvironment preflight = pitstopEnvironmentFor(app.profile(), engine->sharedServices());
    engine->sharedServices()->pitstop = preflight.resources;
    workers.preflight = registerPitstopWorker(registry, std::move(preflight));
    workers.photoshop = registerPhotoshopWorker(
        registry, photoshopEnvironmentFor(app.paths().programFolder, app.profile(), engine->sharedServices()));
    workers.inDesign =
        registerInDesignWorker(registry, inDesignEnvironmentFor(app.paths(), app.profile(), engine->sharedServices()),
                               [&engine] { return engine && engine->inDesignNeeded(); });
    engine->sharedServices()->importFont = fontImporter(workers.inDesign);
    if (SocketLink* link = engine->socketLink()) {
      link->setInDesignHandler(inDesignSocketHandler(workers.inDesign, app.paths(), engine->sharedServices()));
    }
    return true;
  };
  hooks.startProcessing = [&engine] { engine->startProcessing(); };
  hooks.stopProcessing = [&engine] {
    if (engine) engine->stopProcessing();
  };
  hooks.saveSettings = [&engine] {
    if (engine) engine->save();
  };
  hooks.freeModel = [&engine, &workers] {
    if (engine && workers.converter) unregisterConvertWorker(engine->scheduler()->workers(), engine->services().flowModel, *workers.converter);
    if (engine && workers.preflight) unregisterPitstopWorker(engine->scheduler()->workers(), engine->services().flowModel, *workers.preflight);
    if (engine && workers.photoshop) unregisterPhotoshopWorker(engine->scheduler()->workers(), engine->services().flowModel, *workers.photoshop);
    if (engine && engine->socketLink()) engine->socketLink()->setInDesignHandler({});
    if (engine && workers.inDesign) unregisterInDesignWorker(engine->scheduler()->workers(), engine->services().flowModel, *workers.inDesign);
    if (engine && workers.sender) {
      unregisterMailWorkers(engine->scheduler()->workers(), *workers.mail, *engine->alertMails(), *workers.sender);
    }
    workers = {};
    if (engine) engine->freeModel();
    engine.reset();
  };
}

}  // namespace

int main(int argc, char* argv[]) {
  // Help, the version and mistyped switches are answered before anything starts.
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  if (const auto code = answerCommandLine(arguments)) return *code;
  // Logs, settings and data files name hosts, users and files: everything the
  // program makes is its owner's alone (copies it delivers keep their source's bits).
  ::umask(077);
  MiniDumper::install(QStringLiteral("Vandrel"));
  // libxml2 sets up its global state on first use, which is not safe from
  // several workers at once.
  xmlInitParser();
  // A start without -service opens the main window; the service and the
  // command forms stay on Qt Core and run without a display.
  const bool serviceStart = CommandLineSwitches::parse(arguments).service;
  const bool windowStart = !serviceStart && gui::displayAvailable();
  const std::unique_ptr<QCoreApplication> application = [&]() -> std::unique_ptr<QCoreApplication> {
    const CVandrelApp::StopSignalsBlocked platformThreads;
    if (windowStart) return std::make_unique<QApplication>(argc, argv);
    return std::make_unique<QCoreApplication>(argc, argv);
  }();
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
  CVandrelApp app;
  std::unique_ptr<VandrelEngine> engine;
  LayerWorkers workers;
  app.hooks().makeCrashReportUploader = [] { return std::make_unique<ZipFtpCrashReportUploader>(); };
  connectEngine(app, engine, workers);
  std::unique_ptr<gui::EngineBackend> window;
  if (windowStart) {
    app.hooks().runWindow = [&app, &engine, &window] {
      window = std::make_unique<gui::EngineBackend>(app.hooks().loadConfiguration, [&engine] { return engine.get(); },
                                                    static_cast<int>(app.autostartMode()));
      return gui::runWindowMode(*window, app.profile(),
                                {app.paths().programFolder, app.autoConnect(), app.switches().multivandrel, {}},
                                QString::fromLatin1(vandrelBuildString));
    };
  }
  if (!app.InitInstance(QCoreApplication::applicationFilePath(), application->arguments().mid(1))) {
    app.ExitInstance();
    return app.startFailureExitCode();
  }
  if (app.switches().testcrash) crashInWorker();
  const int code = app.run();
  app.ExitInstance();
  return code;
}
