#include "indesign/InDesignWorker.h"

#include "app/ProgramPaths.h"
#include "engine/EngineServices.h"
#include "engine/WorkerRegistry.h"
#include "model/FileQueues.h"
#include "model/SettingsFile.h"
#include "platform/IniProfile.h"

#include <QDir>

#include <mutex>

InDesignEnvironment inDesignEnvironmentFor(const ProgramPaths& paths, const platform::IniProfile& profile,
                                           std::shared_ptr<EngineServices> services) {
  InDesignEnvironment environment;
  environment.launch.program = indesign::standinBesideProgram();
  environment.launch.socketParent = QDir::tempPath();
  const QString adobeHome = profile.getString(QStringLiteral("Settings"), QStringLiteral("adobehome"),
                                              QDir(paths.programFolder).filePath(QStringLiteral("Adobe")));
  environment.programFontsFolder = QDir(adobeHome).filePath(QStringLiteral("Fonts/Vandrel")) + QLatin1Char('/');
  QString libraryFolder;
  if (services) {
    std::lock_guard lock(services->settingsFile.settingsLock());
    libraryFolder = services->settingsFile.settings().indesignfonts;
  }
  environment.fontList =
      std::make_shared<CFontList>(libraryFolder, paths.dbFilesFolder, environment.programFontsFolder);
  environment.services = std::move(services);
  return environment;
}

std::shared_ptr<CInDesign> registerInDesignWorker(WorkerRegistry& registry, InDesignEnvironment environment,
                                                  std::function<bool()> wanted) {
  auto worker = std::make_shared<CInDesign>(std::move(environment));
  registry.add(WorkerSlot::inDesign, worker, std::move(wanted));
  setFileQueueWake(FileQueue::inDesign, [weak = std::weak_ptr<CInDesign>(worker)] {
    if (auto alive = weak.lock()) alive->wake();
  });
  return worker;
}

void unregisterInDesignWorker(WorkerRegistry& registry, const CInDesign& worker) {
  setFileQueueWake(FileQueue::inDesign, {});
  registry.remove(worker);
}
