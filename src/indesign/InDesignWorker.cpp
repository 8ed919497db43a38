/*
 * Connects the InDesign worker to the rest of the program. It builds the worker's environment from
 * paths, profile and settings, registers the worker with its slot and queue wake, and wraps the
 * socket requests in a handler. The engine services are shared by these pieces and may be absent
 * for the worker itself, which then keeps its default settings and gets no queue wake.
 */
#include "indesign/InDesignWorker.h"

#include "app/ProgramPaths.h"
#include "engine/EngineServices.h"
#include "engine/WorkerRegistry.h"
#include "engine/quorvane/QuorvaneClient.h"
#include "indesign/InDesignSocketRequests.h"
#include "model/files/FileQueues.h"
#include "model/settings/RootSettings.h"
#include "model/settings/SettingsFile.h"
#include "model/files/StoredItemCodes.h"
#include "model/xml/XmlAttributes.h"
#include "platform/IniProfile.h"

#include "platform/Paths.h"

#include <QDir>

#include <mutex>

namespace {

// The InDesign root settings as the settings file read them (it keeps them
// for the worker).
InDesignSettings inDesignSettingsOf(SettingsFile& settingsFile) {
  // The kept attributes are put back into a map so that the same reader serves here as for a root
  // element. It fills a fresh object, so a limit that is not among them has its default, not the
  // value of an earlier reading.
  XmlAttributeMap root;
  for (const RootSettings::Kept& kept : settingsFile.snapshot()->kept) root.set(kept.attribute.name, kept.attribute.value);
  InDesignSettings settings;
  settings.readSettings(root);
  return settings;
}

}  // namespace

InDesignEnvironment inDesignEnvironmentFor(const ProgramPaths& paths, const platform::IniProfile& profile,
                                           std::shared_ptr<EngineServices> services) {
  InDesignEnvironment environment;
  environment.launch.program = indesign::standinBesideProgram();
  environment.launch.socketParent = QDir::tempPath();
  const QString adobeHome = profile.getString(QStringLiteral("Settings"), QStringLiteral("adobehome"),
                                              QDir(paths.programFolder).filePath(QStringLiteral("Adobe")));
  // The slash is added by hand because filePath returns the path without one.
  environment.programFontsFolder = QDir(adobeHome).filePath(QStringLiteral("Fonts/Vandrel")) + QLatin1Char('/');
  QString libraryFolder;
  // Without services the library folder stays empty, and the separator is then not added either,
  // since it would turn "no folder" into a path.
  if (services) libraryFolder = services->settingsFile.snapshot()->indesignfonts;
  // The library names its files by appending to the folder.
  if (!libraryFolder.isEmpty()) libraryFolder = platform::withTrailingSeparator(libraryFolder);
  environment.fontList =
      std::make_shared<CFontList>(libraryFolder, paths.dbFilesFolder, environment.programFontsFolder);
  environment.importNamespace = profile.getString(QStringLiteral("Settings"), QStringLiteral("quorvanenamespace"),
                                                  QuorvaneClientSettings{}.importNamespace);
  environment.tempFolder = QDir(paths.programFolder).filePath(QStringLiteral("VandrelIndesignTemp")) + QLatin1Char('/');
  // Moved last, because the settings snapshot above is still read through this pointer.
  environment.services = std::move(services);
  return environment;
}

void reloadInDesignSettings(CInDesign& worker) {
  // Without services there is no settings file to read, and the worker keeps the settings it has.
  if (worker.environment().services) worker.setSettings(inDesignSettingsOf(worker.environment().services->settingsFile));
}

std::shared_ptr<CInDesign> registerInDesignWorker(WorkerRegistry& registry, InDesignEnvironment environment,
                                                  std::function<bool()> wanted) {
  auto worker = std::make_shared<CInDesign>(std::move(environment));
  // The environment was moved into the worker, so from here on the services are reached through
  // the worker and no longer through the parameter.
  if (worker->environment().services) worker->setSettings(inDesignSettingsOf(worker->environment().services->settingsFile));
  registry.add(WorkerSlot::inDesign, worker, std::move(wanted));
  if (const auto& services = worker->environment().services) {
    services->flowModel.fileQueueWakes().set(FileQueue::inDesign, wakeWhileAlive(worker));
  }
  return worker;
}

void unregisterInDesignWorker(WorkerRegistry& registry, FlowModel& model, const CInDesign& worker) {
  // An empty function takes the place of the hook, so the queue stops waking the worker before the
  // registry lets go of it.
  model.fileQueueWakes().set(FileQueue::inDesign, {});
  registry.remove(worker);
}

// The handler holds the worker weakly and so does not keep it alive; a request that comes after
// its end is answered with an error. The services are held strongly and used without a check, so
// they must be present here.
SocketRequestRecords::InDesignHandler inDesignSocketHandler(std::weak_ptr<CInDesign> worker, const ProgramPaths& paths,
                                                            std::shared_ptr<EngineServices> services) {
  indesign::InDesignRequestEnvironment environment;
  environment.previewFolder = paths.socketTempFolder;
  // Takes its own copy of the pointer; the other function below moves the parameter away, so this
  // one has to be built first.
  environment.findItem = [services](const QString& itemCode, const QString& projectCode)
      -> std::optional<indesign::StoredInDesignDocument> {
    // Item-code fields of an imported InDesign document.
    constexpr int pathField = 123;
    constexpr int nameField = 125;
    constexpr int languageField = 126;
    storedItemCodesType& items = services->flowModel.itemCodeList();
    // Held until the result is built, because the entry is a plain pointer into the list and its
    // fields are read in the return statement.
    std::lock_guard lock(items.mutex());
    const itemCodeEntry* entry = items.lookup(itemCode, projectCode, false);
    if (!entry) return std::nullopt;
    return indesign::StoredInDesignDocument{entry->getMeta(pathField), entry->getMeta(nameField),
                                            entry->getMeta(languageField)};
  };
  // Asks for a new snapshot at each call, so a changed folder takes effect without making a new
  // handler.
  environment.activationFolder = [services = std::move(services)] {
    return services->settingsFile.snapshot()->indesignactivation;
  };
  auto requests = std::make_shared<indesign::InDesignSocketRequests>(std::move(worker), std::move(environment));
  // Captures a shared pointer, so copies of the handler work on the same request object and keep
  // it alive.
  return [requests](SocketRequestRecord& record, const QByteArray& element, QString& replyText) {
    requests->handle(record, element, replyText);
  };
}
