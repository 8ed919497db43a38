#include "program/ProgramEngine.h"

#include "actions/ActionFactory.h"
#include "app/CVandrelApp.h"
#include "app/crash/CrashRecovery.h"
#include "app/crash/MiniDumper.h"
#include "app/Version.h"
#include "convert/CConvert.h"
#include "convert/StandinEngines.h"
#include "convert/types/PitstopWorker.h"
#include "dialogs/forms/DialogForm.h"
#include "dialogs/forms/DialogRunner.h"
#include "dialogs/forms/QtPrompts.h"
#include "dialogs/tools/CCrashRecoveryDlg.h"
#include "engine/CVandrelThread.h"
#include "engine/EngineServices.h"
#include "engine/WorkerRegistry.h"
#include "engine/crash/ZipFtpCrashReportUploader.h"
#include "engine/socket/SocketLink.h"
#include "engine/startup/RecordSizes.h"
#include "engine/startup/VandrelEngine.h"
#include "gui/presenters/AlertSounds.h"
#include "program/EngineBackend.h"
#include "gui/mainframe/WindowMode.h"
#include "indesign/CPhotoShop.h"
#include "indesign/FontImport.h"
#include "indesign/InDesignWorker.h"
#include "mail/MailWorkers.h"
#include "model/settings/SettingsFile.h"
#include "platform/X11WindowSystem.h"

#include <QGuiApplication>
#include <QProcessEnvironment>

#include <optional>

namespace program {

// The workers of the higher layers, made when the engine is.
struct ProgramEngine::LayerWorkers {
  std::shared_ptr<CConvert> converter;
  std::shared_ptr<CPitstop> preflight;
  std::shared_ptr<CPhotoShop> photoshop;
  std::shared_ptr<CInDesign> inDesign;
  std::optional<MailEnvironment> mail;
  std::shared_ptr<CSendEmail> sender;
};

ProgramEngine::ProgramEngine(CVandrelApp& app) : app_(app), workers_(std::make_unique<LayerWorkers>()) {
  app_.hooks().makeCrashReportUploader = [] { return std::make_unique<ZipFtpCrashReportUploader>(); };
  app_.hooks().traceRecordSizes = traceRecordSizes;
  connectEngine();
}

ProgramEngine::~ProgramEngine() = default;

// Plugs the engine into the application's start-up and shut-down, and tells
// the crash handling whether processing runs (the restart passes it on).
void ProgramEngine::connectEngine() {
  CVandrelApp::Hooks& hooks = app_.hooks();
  hooks.loadConfiguration = [this] { return loadConfiguration(); };
  hooks.startProcessing = [this] { engine_->startProcessing(); };
  hooks.stopProcessing = [this] {
    if (engine_) engine_->stopProcessing();
  };
  hooks.saveSettings = [this] {
    if (engine_) engine_->save();
  };
  hooks.freeModel = [this] { freeModel(); };
}

bool ProgramEngine::loadConfiguration() {
  engine_ = std::make_unique<VandrelEngine>(
      app_.paths(), app_.switches(), app_.profile(),
      EngineIdentity{QString::fromLatin1(vandrelBuildString), app_.computerName(), app_.userName()});
  // The settings the engine reads build real actions.
  actions::installActionReader(engine_->services().settingsFile.hooks());
  // Beside a window, the workers let its thread run first when it wakes, so
  // a key press does not wait for the end of a worker's slice.
  engine_->services().flowModel.runState().batchWorkers = windowMode_;
  // The crash report tells whether this engine was processing; the hook
  // keeps the flags alive past the engine.
  MiniDumper::setProcessingRunningHook(
      [run = engine_->services().flowModel.sharedRunState()] { return run->processingRunning.load(); });
  engine_->setScreenshotCapture(gui::captureMainWindow);
  engine_->setSoundPlayer(gui::AlertSounds::create());
  if (!engine_->load()) return false;
  LayerWorkers& workers = *workers_;
  WorkerRegistry& registry = engine_->scheduler()->workers();
  ConvertEnvironment convertEnvironment = convertEnvironmentFor(app_.paths(), app_.profile(), engine_->sharedServices());
  convertEnvironment.imageMagickProgram = app_.imageMagickPath();
  // One budget for every worker that decodes pictures.
  const std::shared_ptr<image::PixelBudget> pixelBudget = pixelBudgetFrom(app_.profile());
  convertEnvironment.limits.pixelBudget = pixelBudget;
  workers.converter = registerConvertWorker(registry, std::move(convertEnvironment));
  workers.mail = mailEnvironmentFor(app_.profile(), app_.switches(), engine_->sharedServices());
  workers.sender = registerMailWorkers(registry, *workers.mail, engine_->alertMails());
  plugInStandins(workers.converter->engines(), workers.converter->registry());
  // The configuration check reads the installation the worker found.
  PitstopEnvironment preflight = pitstopEnvironmentFor(app_.profile(), engine_->sharedServices());
  engine_->sharedServices()->pitstop = preflight.resources;
  workers.preflight = registerPitstopWorker(registry, std::move(preflight));
  workers.photoshop = registerPhotoshopWorker(
      registry, photoshopEnvironmentFor(app_.paths().programFolder, app_.profile(), engine_->sharedServices()));
  InDesignEnvironment inDesign = inDesignEnvironmentFor(app_.paths(), app_.profile(), engine_->sharedServices());
  inDesign.pixelBudget = pixelBudget;
  engine_->sharedServices()->inDesignProgramFonts = inDesign.programFontsFolder;
  // The font library's index as the last scan or font import left it.
  inDesign.fontList->load();
  workers.inDesign =
      registerInDesignWorker(registry, std::move(inDesign), [this] { return engine_ && engine_->inDesignNeeded(); });
  engine_->sharedServices()->importFont = fontImporter(workers.inDesign);
  engine_->addSettingsFollower([worker = std::weak_ptr<CInDesign>(workers.inDesign)](const RootSettings&) {
    if (const auto running = worker.lock()) reloadInDesignSettings(*running);
  });
  if (SocketLink* link = engine_->socketLink()) {
    link->setInDesignHandler(inDesignSocketHandler(workers.inDesign, app_.paths(), engine_->sharedServices()));
  }
  return true;
}

void ProgramEngine::freeModel() {
  LayerWorkers& workers = *workers_;
  if (engine_) {
    WorkerRegistry& registry = engine_->scheduler()->workers();
    FlowModel& model = engine_->services().flowModel;
    if (workers.converter) unregisterConvertWorker(registry, model, *workers.converter);
    if (workers.preflight) unregisterPitstopWorker(registry, model, *workers.preflight);
    if (workers.photoshop) unregisterPhotoshopWorker(registry, model, *workers.photoshop);
    if (engine_->socketLink()) engine_->socketLink()->setInDesignHandler({});
    if (workers.inDesign) unregisterInDesignWorker(registry, model, *workers.inDesign);
    if (workers.sender) unregisterMailWorkers(registry, *workers.mail, *engine_->alertMails(), *workers.sender);
  }
  workers = {};
  if (engine_) engine_->freeModel();
  engine_.reset();
}

void ProgramEngine::openWindowOnRun() {
  windowMode_ = true;
  app_.hooks().runCrashRecovery = [](CrashRecovery& recovery, bool& regstart) {
    // Nobody sees a window on the offscreen platform, and after too many
    // crashes the dialog would wait for ever: the recovery runs unseen.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return recovery.run();
    dialogs::QtPrompts prompts(nullptr);
    dialogs::ExecRunner runner;
    dialogs::CCrashRecoveryDlg dialog(recovery, regstart ? std::function<void()>([&regstart] { regstart = false; })
                                                         : std::function<void()>());
    dialogs::runDialog(dialog, runner, prompts, nullptr);
    return dialog.finish();
  };
  app_.hooks().runWindow = [this] {
    window_ = std::make_unique<EngineBackend>(app_.hooks().loadConfiguration, [this] { return engine_.get(); },
                                              static_cast<int>(app_.autostartMode()));
    gui::FrameStart start{app_.paths().programFolder, app_.autoConnect(), app_.switches().multivandrel, {}};
    start.uploadToDll = app_.switches().uploadtodll;
    // The Monitor dialogs dialog's Test and Search look at the desktop's windows.
    const std::unique_ptr<platform::WindowSystem> windows =
        platform::desktopWindowSystem(QProcessEnvironment::systemEnvironment());
    start.windowSystem = windows.get();
    return gui::runWindowMode(*window_, app_.profile(), std::move(start), QString::fromLatin1(vandrelBuildString));
  };
}

}  // namespace program
