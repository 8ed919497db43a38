/*
 * Builds the running engine from the files on disk, keeps its parts in step with later settings
 * and takes it down again. The constructor installs the callbacks that the settings file uses;
 * load() then reads projects, settings, files in work, logs and lists, recovers what the journals
 * hold and builds the scheduler with its workers and the Quorvane client. The parts share one
 * EngineServices, which many callbacks capture so that it stays alive for them. applySettings()
 * passes one snapshot on to the parts that keep copies. closing_ is set when processing stops for
 * good and changes how the last saves behave.
 */
#include "engine/startup/VandrelEngine.h"

#include "app/Logs.h"
#include "app/MessageBox.h"
#include "engine/CPolling.h"
#include "engine/ConfigurationCheck.h"
#include "engine/EngineServices.h"
#include "engine/FolderAlertSender.h"
#include "engine/download/DownloadJournal.h"
#include "engine/download/DownloadSetup.h"
#include "engine/intake/CMonitorFolders.h"
#include "engine/startup/SupportInfo.h"
#include "engine/intake/IntakeJournal.h"
#include "engine/pdftext/PdfTextJobs.h"
#include "engine/processing/CheckFiles.h"
#include "engine/processing/FileLogs.h"
#include "engine/processing/FilesInWork.h"
#include "engine/processing/LogFinishedFile.h"
#include "engine/processing/StaleTempFiles.h"
#include "engine/quorvane/QuorvaneClient.h"
#include "engine/socket/SocketLink.h"
#include "engine/startup/EngineSettings.h"
#include "engine/startup/FilesInWorkLoader.h"
#include "engine/startup/QuorvaneEngineHooks.h"
#include "engine/upload/FtpProxyTest.h"
#include "engine/upload/SimilarUpload.h"
#include "engine/upload/UploadJournal.h"
#include "engine/upload/UploadSetup.h"
#include "engine/watch/DetachedCommands.h"
#include "engine/watch/DialogMonitor.h"
#include "engine/watch/ProcessWatchdog.h"
#include "io/AsideFile.h"
#include "model/files/ActiveFiles.h"
#include "model/xml/CSave.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"
#include "model/flow/FolderAlert.h"
#include "model/settings/FilesXml.h"
#include "model/flow/FolderDatabases.h"
#include "model/flow/FolderNode.h"
#include "model/settings/MetaFields.h"
#include "model/flow/ModelStatistics.h"
#include "model/quorvane/PackageReceipts.h"
#include "model/quorvane/QuorvaneDocuments.h"
#include "model/settings/SettingsFile.h"
#include "platform/X11WindowSystem.h"
#include "model/files/StoredItemCodes.h"
#include "model/quorvane/WaitFiles.h"
#include "platform/Format.h"
#include "platform/IniProfile.h"
#include "platform/Paths.h"
#include "platform/ProcessStart.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <thread>

namespace {

QString inFolder(const QString& folder, const QString& name) { return QDir(folder).filePath(name); }

// Copies the whole record, so the caller's values stay the same even when a commit replaces the
// snapshot meanwhile.
RootSettings currentSettings(SettingsFile& file) { return *file.snapshot(); }

// The backup folder that the lists copy themselves into; empty when backups are off.
QString backupDataFolder(SettingsFile& file) {
  const RootSettings settings = currentSettings(file);
  return settings.enablebackup ? settings.backupfolder : QString();
}

}  // namespace

VandrelEngine::VandrelEngine(ProgramPaths paths, CommandLineSwitches switches, platform::IniProfile& profile,
                             EngineIdentity identity)
    : paths_(std::move(paths)), switches_(std::move(switches)), profile_(profile), identity_(std::move(identity)),
      services_(std::make_shared<EngineServices>()) {
  services_->settingsFile.configure(paths_.programFolder, paths_.dbFilesFolder, paths_.profile, paths_.workFolder,
                                    paths_.tempFolder);
  // Has to happen before load(): the temporary folder of a `DRIVE` element reaches
  // driveTempFolder_ through one of these hooks, and load() hands it on to startTempFolder.
  installSettingsHooks();
  // A copy of the services pointer: a worker left behind still finds the logs.
  services_->actionStepLogger = [&logs = services_->fileLogs](File& file) { logFinishedFile(logs, file, false); };
}

// The model lets go of the client first, then processing ends, and only then are the workers
// unregistered, while the scheduler and the model they belong to still exist. If load() failed
// before the scheduler was made, polling_ is null and these steps fall away.
VandrelEngine::~VandrelEngine() {
  if (quorvane_) services_->flowModel.setQuorvaneClient(nullptr);
  if (polling_) {
    stopProcessing();
    unregisterProcessingWorkers(*polling_, services_->flowModel, processing_);
  }
  services_->flowModel.setAlertServices(nullptr);
}

// Nothing is saved here: the lambdas are only stored, and each reads the state of the engine at
// the time it is called.
void VandrelEngine::installSettingsHooks() {
  SettingsHooks& hooks = services_->settingsFile.hooks();
  // The hooks live in the services with the list they read.
  hooks.writeFilesInWork = [&files = services_->flowModel.activeFiles(), &journal = services_->intake->journal,
                            &outputs = services_->outputJournal](QString& text) {
    // Held to the end of the lambda, so that the text and both checkpoints speak of the same set
    // of files. A file added in between would be missing from the text while the journal counted
    // it as covered.
    ActiveFilesLock lock = files.lock();
    CSave out;
    for (const auto& file : files.records()) writeFileXml(out, *file);
    text += out.text();
    // The list just written covers every file the journal names so far.
    journal.checkpoint();
    // A job belongs to a listed file only if both the temporary copy and the action index agree: a
    // file that has gone on from action 2 to 3 no longer matches its job of action 2.
    outputs.checkpoint([&files](const QString& source, int action) {
      return std::any_of(files.records().begin(), files.records().end(), [&](const auto& file) {
        return file->tempName == source && file->actionIndex() == action;
      });
    });
  };
  // The second half of the checkpoint. Drawing up the list and having it saved are reported apart,
  // so that the journals do not take a list for written when its save failed.
  hooks.filesInWorkSaved = [&journal = services_->intake->journal, &outputs = services_->outputJournal] {
    journal.checkpointWritten();
    outputs.checkpointWritten();
  };
  hooks.processingRunning = [&run = services_->flowModel.runState()] { return run.processingRunning.load(); };
  // The acquire pairs with the release in stopProcessing(): a thread that reads true here also
  // sees what was written before the flag was set.
  hooks.closing = [this] { return closing_.load(std::memory_order_acquire); };
  // Only kept here; load() uses it once the settings are applied and the base folder is known.
  hooks.driveTempFolder = [this](const QString& current) { driveTempFolder_ = current; };
  hooks.markListsChanged = [&model = services_->flowModel] {
    model.itemCodeList().markChanged();
    model.statusCodeList().markChanged();
  };
  hooks.writeProfileValues = [this] { writeTempFolderProfileValues(services_->intake->tempFolder, profile_); };
  const QString db = paths_.dbFilesFolder;
  // stat.dat's records are the model's: taken on its thread, written on any.
  const auto takeStatistics = [this, db]() -> std::function<bool()> {
    ModelStatistics tree(services_->flowModel);
    return [this, db, records = services_->flowModel.statistics.takeRecords(tree)] {
      return services_->flowModel.statistics.writeRecords(*records, db, profile_);
    };
  };
  // Each entry pairs a file name with the function that writes it and returns whether that worked.
  // The entry of stat.dat has a third part, which takes the records now and returns the function
  // that writes them later; its plain save does both steps in one go. queudpackages.dat counts as
  // saved while there is no client, since there is no queue then.
  hooks.dataFiles = {
      {QStringLiteral("Quorvanereceipts.dat"), [this, db](bool) { return services_->receipts.save(db); }},
      {QStringLiteral("waitFiles.dat"),
       [this](bool) {
         if (services_->waitFiles.save()) return true;
         // At the end of the program the list has no later save to wait for.
         if (!closing_.load(std::memory_order_acquire)) return false;
         // A failed save during closing gets one more try after 300 ms and then a message box; at
         // other times the failure is only returned.
         std::this_thread::sleep_for(std::chrono::milliseconds(300));
         if (services_->waitFiles.save()) return true;
         MBOX("Error saving waitfiles.dat");
         return false;
       }},
      {QStringLiteral("itemCodes.dat"),
       [this, db](bool) {
         return services_->flowModel.itemCodeList().save(db, backupDataFolder(services_->settingsFile));
       }},
      {QStringLiteral("storedStatusCodes.dat"),
       [this, db](bool) {
         return services_->flowModel.statusCodeList().save(db, backupDataFolder(services_->settingsFile));
       }},
      {QStringLiteral("stat.dat"), [takeStatistics](bool) { return takeStatistics()(); }, takeStatistics},
      {QStringLiteral("queudpackages.dat"),
       [this](bool) { return !quorvane_ || quorvane_->queue().save(); }},
  };
  // Shared by the direct and the deferred save. The last argument is true just for an ordinary
  // save while closing; a crash save passes false even when closing_ is set.
  const auto writeFolderTrees = [this](const std::vector<NumberedFolder>& folders, bool crashSave) {
    return saveFolderTrees(services_->flowModel.folderDatabases, folders, services_->dataFileWriter,
                           services_->flowModel.folderDatabases.paths(),
                           closing_.load(std::memory_order_acquire) && !crashSave);
  };
  // Gathers and writes in one call; takeFolderDatabases splits the same work into gathering now
  // and writing later.
  hooks.saveFolderDatabases = [this, writeFolderTrees](bool crashSave) {
    return writeFolderTrees(mirrorFoldersInUse(services_->flowModel), crashSave);
  };
  // Taken on the model's thread: the folders stay alive until their trees are written.
  hooks.takeFolderDatabases = [this, writeFolderTrees]() -> std::function<bool(bool)> {
    return [writeFolderTrees, hold = services_->flowModel.holdFolders(),
            folders = mirrorFoldersInUse(services_->flowModel)](bool crashSave) {
      return writeFolderTrees(folders, crashSave);
    };
  };
}

// The order of the steps counts, as each one uses what those before it left behind. The result is
// false only when loadSettings() fails; polling_ is then still null, so startProcessing() refuses
// and applySettings() does nothing.
bool VandrelEngine::load() {
  // The custom fields of the settings come after the built-in ones; without
  // these, saving (which skips the first 54 positions) would drop them.
  services_->metaFields.makeBuiltIns();
  // Projects first: the settings refer to its status codes and groups.
  const QString projects = inFolder(paths_.programFolder, QStringLiteral("Projects.XML"));
  // Kept as a member because it is needed again: loadSettings() uses it for its hint and
  // createQuorvaneClient() passes it to the client.
  projectsPresent_ = QFileInfo::exists(projects);
  if (projectsPresent_) {
    debugLog("start load projects.xml");
    QuorvaneDocumentHooks documentHooks;
    documentHooks.projectsFile = projects;
    // This object ends with the block, so its digest is copied out for the client that is made
    // much later.
    QuorvaneDocuments documents(services_->quorvaneDocumentParts(), documentHooks);
    documents.loadProjectsFile();
    projectsDigest_ = documents.projectsDigest();
    debugLog("end load projects.xml");
  }
  if (!loadSettings()) return false;
  storeProxyTestPasswordCiphered(profile_);
  const RootSettings settings = currentSettings(services_->settingsFile);
  const std::vector<QString>& failFolders = services_->settingsFile.failFolders();
  // Comes before startTempFolder below, which takes its base folder from the processing settings
  // filled in here.
  applyEngineSettings(settings, QStringList(failFolders.begin(), failFolders.end()), paths_, switches_, *services_);
  services_->flowModel.pdfFonts = pdftext::readFontSettings(profile_, paths_.programFolder);
  io::setDeliveryMode(deliveryModeFrom(profile_));
  startTempFolder(services_->intake->tempFolder, services_->flowModel.processingSettings().tempFolder, profile_,
                  driveTempFolder_);
  // These two come before recoverJournaledFiles(), which has to know the files in work and the
  // waiting files to tell which temporary copies are still needed. The temporary folder must be
  // started by then too, as the recovery asks for its base.
  loadFilesInWork();
  loadLogsAndLists();
  recoverJournaledFiles();
  createScheduler();
  return true;
}

bool VandrelEngine::loadSettings() {
  SettingsFile& file = services_->settingsFile;
  const QString path = inFolder(paths_.programFolder, QStringLiteral("Vandrel.XML"));
  if (!file.loadSettingsFile(path)) return false;
  FlowModel& model = services_->flowModel;
  // Settings without a flow get a blank one, so that the tree has at least one flow from here on.
  if (model.flows().empty()) addFlowNode(model.root(), std::make_unique<FlowGroup>());
  // The hint is of use only if a server is named; a start with the install switch does not get it
  // either.
  if (!projectsPresent_ && !currentSettings(file).hostname.isEmpty() && !switches_.install) {
    writelog("Projects.XML not found, Vandrel retrieves this file automatically from Quorvane when you connect to a "
             "Quorvane server");
  }
  return true;
}

void VandrelEngine::loadFilesInWork() {
  SettingsFile& file = services_->settingsFile;
  // The records refer to templates of the settings just read, so this cannot run before
  // loadSettings().
  loadFilesXml(services_->flowModel.activeFiles(), inFolder(paths_.dbFilesFolder, QStringLiteral("files.xml")), file.templatesRead(),
               {switches_.superdebug, currentSettings(file).defaultfailfolder});
  // The subfolders come from one source: the settings file when it held them, otherwise the folder
  // databases.
  if (file.subFoldersRead()) {
    loadSettingsSubFolders(services_->flowModel, services_->dataFileWriter, services_->flowModel.folderDatabases.paths());
  } else {
    loadFolderDatabases(services_->flowModel, services_->dataFileWriter, services_->flowModel.folderDatabases.paths());
  }
}

void VandrelEngine::recoverJournaledFiles() {
  // Files in work and waiting files keep their temporary copies. The paths
  // are collected first: the journal's lock is taken under the active-files
  // lock (its checkpoint), never the other way round.
  // The journal asks with clean names ("//" and "/./" taken out).
  finishOutputJobs();
  // Holds the temporary copies of waiting files and files in work, and also each file in work
  // under its name in its own folder. All go in cleaned, so "/a//b" and "/a/./b" are both found as
  // "/a/b".
  std::set<QString> kept;
  auto keep = [&kept](const QString& path) { kept.insert(QDir::cleanPath(path)); };
  for (const WaitFile* entry : services_->waitFiles.entries()) keep(entry->tempPath);
  {
    const ActiveFiles& files = services_->flowModel.activeFiles();
    const ActiveFilesLock lock = files.lock();
    for (const auto& record : files.records()) {
      keep(record->tempName);
      keep(platform::joinPath(record->folder, record->name));
    }
  }
  const int putBack = services_->intake->journal.recover(
      [&](const QString& tempName) { return kept.count(tempName) > 0; });
  if (putBack > 0) writelog("%i files went back to their hot folders after an unexpected stop", putBack);
  openUploadJournal(*services_->uploadJournal, inFolder(paths_.dbFilesFolder, QStringLiteral("upload.journal")));
  openDownloadJournal(*services_->downloadJournal, inFolder(paths_.dbFilesFolder, QStringLiteral("download.journal")),
                      services_->intake->tempFolder.base(),
                      [&](const QString& tempName) { return kept.count(tempName) > 0; });
  QStringList folders;
  for (const FolderNode* folder : services_->flowModel.folderList()) {
    // An FTP folder's path is not a local one, so there is nothing to sweep on this disk.
    if (!folder->isFtp()) folders << folder->path();
  }
  // The journals' own rewrites (outputs.journal and the others) cut by a kill.
  folders << paths_.dbFilesFolder;
  // The start time of the process is handed over as the limit between leftovers of an earlier run
  // and temporary files that this run has made itself.
  removeStaleTemporaryFiles(folders, platform::processStartMs());
}

void VandrelEngine::finishOutputJobs() {
  // Before the intake journal: a finished job's source is gone by then, so it
  // is not put back and done twice.
  OutputJournal& outputs = services_->outputJournal;
  outputs.setFile(inFolder(paths_.dbFilesFolder, QStringLiteral("outputs.journal")));
  // The journal's file has to be set before this call. The finished jobs are used to bring the
  // files in work, which were loaded from an older save, up to date.
  const std::vector<OutputJournal::Finished> finished = outputs.recover(services_->intake->tempFolder.base());
  ActiveFiles& files = services_->flowModel.activeFiles();
  const ActiveFilesLock lock = files.lock();
  for (const OutputJournal::Finished& job : finished) {
    // A job finished at action 2 moves a file that still stands at 2 on to 3; a file already at 3
    // does not match and is not moved twice. Jobs for actions 2 and 3 of one file, given in that
    // order, take it to 4.
    for (const auto& record : files.records()) {
      // The file goes on after the action that delivered its files.
      if (record->tempName == job.source && record->actionIndex() == job.action) record->setActionIndex(job.action + 1);
    }
  }
}

void VandrelEngine::loadLogsAndLists() {
  FileLogs& logs = services_->fileLogs;
  debugLog("Loading failed and finished files logs");
  logs.loadFromFiles();
  logs.refreshFailedMarks();

  ModelStatistics tree(services_->flowModel);
  CStatistics& statistics = services_->flowModel.statistics;
  statistics.load(tree, paths_.dbFilesFolder, profile_, services_->dataFileWriter);
  // Follows the load directly, since the day may have changed while the program was not running.
  statistics.dayChange(tree);
  services_->receipts.load(paths_.dbFilesFolder);
  waitFilesType& waiting = services_->waitFiles;
  waiting.load();
  if (switches_.resendwaitpackages) {
    // The walk goes over a copy of the pointers, so that it is not disturbed if activate() changes
    // the list itself.
    const std::vector<WaitFile*> entries = waiting.entries();
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) (*entry)->activate(nullptr, false);
  }
  services_->flowModel.itemCodeList().load(paths_.dbFilesFolder);
  services_->flowModel.statusCodeList().load(paths_.dbFilesFolder);
}

// The hooks are all gathered first, because CPolling takes them by move and later additions would
// not reach it. After that each part needs the one before: the client needs the scheduler, the
// alert sender the client's SMS service, and the processing workers the alert hooks.
void VandrelEngine::createScheduler() {
  const RootSettings settings = currentSettings(services_->settingsFile);
  SchedulerHooks hooks;
  addFilesInWorkHooks(hooks, services_);
  hooks.saveSettings = [this] {
    // The files stay locked during the whole save. The writeFilesInWork hook locks the same list
    // again, so this relies on a lock that its holder may take a second time.
    const ActiveFilesLock lock = services_->flowModel.activeFiles().lock();
    save();
  };
  // The tooltips count the files passed since this start of processing.
  hooks.prepareProcessing = [services = services_] {
    for (FolderNode* folder : services->flowModel.folderList()) folder->filesPassed = 0;
  };
  // Every start of processing finds the servers free again.
  hooks.cleanup = [services = services_] { services->serverBusy->clear(); };
  hooks.statisticsDayChange = [services = services_] {
    ModelStatistics tree(services->flowModel);
    services->flowModel.statistics.dayChange(tree);
  };
  // No worker starts while the configuration check finds errors; each pass
  // checks again, so a mended configuration starts without a restart.
  configurationGate_ = std::make_unique<ConfigurationGate>(
      services_->flowModel,
      [services = services_, superdebug = switches_.superdebug] {
        // The settings are read anew for each check, so that the gate judges the latest commit and
        // not the values of the start.
        CheckSettings checkSettings = checkSettingsFrom(currentSettings(services->settingsFile), superdebug, services->intake);
        checkSettings.pitstop = services->pitstop;
        checkSettings.adobeFontsFolder = services->inDesignProgramFonts;
        checkSettings.photoshopEnabled = services->photoshopEnabled;
        return checkSettings;
      },
      defaultCheckHooks(services_->mailFetch));
  hooks.configurationReady = configurationGate_->hook();
  // The stop of processing frees the transfer workers: every start makes them anew.
  uploadEnvironment_ = makeUploadEnvironment(settings, paths_, switches_, services_);
  downloadEnvironment_ = makeDownloadEnvironment(settings, paths_, switches_, services_);
  // The lambda shares both environments with this object. Workers made at a later start therefore
  // use the same environments whose settings applySettings() swaps.
  hooks.setupPolling = [uploads = uploadEnvironment_, downloads = downloadEnvironment_](CPolling& polling) {
    setupUploadWorkers(polling.workers(), uploads);
    setupDownloadWorkers(polling.workers(), downloads);
  };
  createSocketLink(hooks);
  addWatchHooks(hooks);
  polling_ = std::make_shared<CPolling>(schedulerSettingsFrom(settings, switches_), std::move(hooks),
                                        services_->flowModel.sharedRunState());
  // At start-up the client may introduce itself; refreshQuorvaneEndpoint() passes the other value
  // when it makes a client later.
  createQuorvaneClient(Introduction::connect);

  // quorvane_ is still null here when no host name is set, and the sender then gets no SMS
  // service.
  alerts_ = std::make_shared<FolderAlertSender>(services_->flowModel, alertDefaultsFrom(settings), *alertMails_,
                                                quorvane_ ? &quorvane_->sms() : nullptr);
  alerts_->setSoundPlayer(soundPlayer_);
  ProcessingWorkerOptions options;
  options.alerts = alerts_->alertHooks();
  options.backupWaitFiles = [services = services_] { services->waitFiles.backUpAll(); };
  // Asked at each call and not copied, so a change of the setting reaches the running workers.
  options.backupWaitFilesOn = [services = services_] {
    return currentSettings(services->settingsFile).backupwaitfiles;
  };
  processing_ = registerProcessingWorkers(*polling_, services_, std::move(options));
  // The monitor exists only after the workers are registered, while their registration already
  // needed the alert hooks; that is why the sender is connected in two steps.
  alerts_->attachMonitor(processing_.monitorTargetFolders);
  services_->flowModel.setAlertServices(alerts_);

  monitorFolders_ = CMonitorFolders::registerIn(polling_->workers(), services_);
  // applySettings() sets these two again after each change, whereas folderLogging comes from the
  // command line and keeps its value.
  monitorFolders_->remotePollInterval = downloadEnvironment_->settings.load()->remotePollInterval;
  monitorFolders_->discAccessTime = downloadEnvironment_->settings.load()->discAccessTime;
  monitorFolders_->folderLogging = switches_.folderlogging;
}

void VandrelEngine::addWatchHooks(SchedulerHooks& hooks) {
  // The watchdog reads its list on every pass: the dialog changes it only while processing is stopped.
  hooks.processWatchdog = [services = services_, watchdog = std::make_shared<ProcessWatchdog>()] {
    // The list is read afresh, but one watchdog serves all passes through its shared pointer, so
    // what it holds carries over from one pass to the next.
    const monitoredProcessesStruct settings = monitoredProcessesStruct::of(currentSettings(services->settingsFile).kept);
    if (settings.enabled) watchdog->checkMonitoredProcesses(settings);
  };
  // The desktop's windows are opened on the first pass that monitors: a
  // service that never does keeps no display connection.
  struct MonitorRun {
    // The order of these members counts: monitor refers to the window system and to commands, so
    // both have to be built before it and destroyed after it.
    std::unique_ptr<platform::WindowSystem> windows = platform::desktopWindowSystem(QProcessEnvironment::systemEnvironment());
    DetachedCommands commands;
    // The lambda keeps the address of this MonitorRun, so the object must not be copied or moved.
    // It is built in place with emplace() and then used through a pointer.
    DialogMonitor monitor{*windows, [this](const QString& commandLine) { commands.start(commandLine); }};
    bool told = false;
  };
  hooks.dialogMonitor = [services = services_, monitorRun = std::make_shared<std::optional<MonitorRun>>()] {
    const monitorDialogsType settings = services->settingsFile.monitorDialogs();
    if (!settings.enable) return;
    if (!*monitorRun) monitorRun->emplace();
    MonitorRun* run = &**monitorRun;
    // std::exchange sets told the first time it is reached, so the log gets this line once and not
    // on every pass.
    if (!run->windows->seesOtherPrograms() && !std::exchange(run->told, true)) {
      writelog("Dialog monitor: this desktop does not show other programs' windows, no dialog box can be found");
    }
    // Clears away commands from earlier passes that have ended, before this pass may start new
    // ones.
    run->commands.reap();
    run->monitor.collectTexts(settings);
  };
}

// Without the switch socketLink_ stays null and both hooks stay unset; applySettings() tests the
// pointer for that reason.
void VandrelEngine::createSocketLink(SchedulerHooks& hooks) {
  // Only a start for uploads direct to users runs the link.
  if (!switches_.uploadtodll) return;
  SocketLinkServices services;
  services.supportInfo = [identity = identity_] {
    return platform::formatText("Vandrel build %s on %s, user %s", identity.buildText, identity.computerName,
                                identity.userName);
  };
  services.tempFolder = paths_.socketTempFolder;
  services.captureScreenshot = captureScreenshot_;
  services.packagesFolder = paths_.packagesFolder;
  services.componentUnreachable = [] {
    QuorvaneClient::postQuorvaneError(QuorvaneClient::noComponentConnection, QString());
  };
  socketLink_ = std::make_unique<SocketLink>(socketLinkSettingsFrom(currentSettings(services_->settingsFile)),
                                             std::move(services), *services_);
  // The hooks hold a plain pointer, so socketLink_ has to stay alive as long as the scheduler may
  // call them.
  hooks.startSocketLink = [link = socketLink_.get()] { link->startWhenWanted(); };
  hooks.stopSocketLink = [link = socketLink_.get()] { link->stop(); };
}

void VandrelEngine::createQuorvaneClient(Introduction introduction) {
  const RootSettings settings = currentSettings(services_->settingsFile);
  // Returning here leaves quorvane_ null, which the other methods test before they use it. If a
  // host is named later, refreshQuorvaneEndpoint() comes back to this method.
  if (settings.hostname.isEmpty()) {
    writelog("No Quorvane server is set: Vandrel works without Quorvane");
    return;
  }
  QuorvaneClientSettings client = quorvaneClientSettings(settings, paths_, identity_, switches_);
  addQuorvaneEngineHooks(client, services_);
  // The SMS gateway's address is this installation's choice (Vandrel.ini).
  const QString section = QStringLiteral("Settings");
  // The present value is passed as the default, so a key that the profile lacks changes nothing.
  client.sms.host = profile_.getString(section, QStringLiteral("smsgatewayhost"), client.sms.host);
  client.sms.port = profile_.getInt(section, QStringLiteral("smsgatewayport"), client.sms.port);
  readReplyLimits(profile_, client.endpoint);
  client.importNamespace = profile_.getString(section, QStringLiteral("quorvanenamespace"), client.importNamespace);
  client.uploadConfirmed = [services = services_](File& file) {
    logFinishedFile(services->fileLogs, file, false);
    rememberConfirmedUpload(services->flowModel.activeFiles(), file);
  };
  // The settings are moved away here, so every change to them has to come before this line. The
  // client gets a plain pointer to the scheduler, which must therefore exist already, and the
  // scheduler gets the client through setQuorvane() below.
  quorvane_ = std::make_shared<QuorvaneClient>(std::move(client), *services_, polling_.get());
  // The saved queue is read before the scheduler and the model know the client, so that packages
  // of the last run are in place before new ones can be added.
  quorvane_->queue().load();
  quorvane_->documents().setProjectsLoaded(projectsPresent_);
  // Quorvane sends a new list only when this one is out of date.
  quorvane_->documents().setProjectsDigest(projectsDigest_);
  polling_->setQuorvane(quorvane_);
  services_->flowModel.setQuorvaneClient(quorvane_);
  // Nothing is known of Quorvane yet: introduce this installation.
  if (introduction == Introduction::connect && services_->flowModel.statusCodes.empty()) quorvane_->sendConnect();
}

void VandrelEngine::refreshQuorvaneEndpoint() { refreshQuorvaneEndpoint(*services_->settingsFile.snapshot()); }

void VandrelEngine::refreshQuorvaneEndpoint(const RootSettings& settings) {
  if (!quorvane_) {
    // A host named after the start: the Options page or the Install dialog
    // that named it sends CONNECT on its worker, so this thread (the
    // window's) does not wait on the server.
    if (!settings.hostname.isEmpty() && polling_) createQuorvaneClient(Introduction::byCaller);
    return;
  }
  // The full settings are built only to take the endpoint and the two package limits from them;
  // the client's other values stay as they were when it was made.
  const QuorvaneClientSettings client = quorvaneClientSettings(settings, paths_, identity_, switches_);
  QuorvaneEndpoint endpoint = client.endpoint;
  // These limits stand in the profile and not in the root settings, so they have to be read again
  // or the new endpoint would replace the old one without them.
  readReplyLimits(profile_, endpoint);
  quorvane_->setEndpoint(std::move(endpoint));
  quorvane_->setPackageLimits(client.maxPackageSize, client.maxPackageFiles);
}

void VandrelEngine::applySettings() {
  // Before the scheduler exists there is nothing to bring up to date: createScheduler() reads the
  // current settings itself.
  if (!polling_) return;
  // One snapshot for every part: no part sees a mix of two commits.
  const std::shared_ptr<const RootSettings> snapshot = services_->settingsFile.snapshot();
  const RootSettings& settings = *snapshot;
  const std::vector<QString>& failFolders = services_->settingsFile.failFolders();
  applyRunningEngineSettings(settings, QStringList(failFolders.begin(), failFolders.end()), paths_, *services_);
  polling_->setSettings(schedulerSettingsFrom(settings, switches_));
  // The record is replaced as a whole and never changed in place. A worker that holds the old one
  // finishes with consistent values and gets the new one at its next load.
  uploadEnvironment_->settings.store(uploadSettingsFrom(settings, paths_, switches_));
  // One record serves the download workers and the folder monitor, so both go by the same poll
  // interval and access time.
  const std::shared_ptr<const DownloadSettings> download = downloadSettingsFrom(settings, paths_, switches_);
  downloadEnvironment_->settings.store(download);
  monitorFolders_->remotePollInterval = download->remotePollInterval;
  monitorFolders_->discAccessTime = download->discAccessTime;
  alerts_->setDefaults(alertDefaultsFrom(settings));
  if (socketLink_) socketLink_->setSettings(socketLinkSettingsFrom(settings));
  refreshQuorvaneEndpoint(settings);
  // Called last, when the parts of the engine above already have the new values.
  for (const auto& follower : settingsFollowers_) follower(settings);
  debugLog("settings applied to the running engine");
}

QuorvaneConnectReport VandrelEngine::connectQuorvane(const std::stop_token& cancel) {
  // Without a client the caller gets a report with its default values, and nothing is sent.
  return quorvane_ ? quorvane_->connect(cancel) : QuorvaneConnectReport{};
}

bool VandrelEngine::startProcessing() {
  if (!polling_) return false;
  // Files in work and the folders of waiting files are checked before connect(), so that the
  // workers do not begin with entries that no longer fit the present flows.
  checkfiles(services_->flowModel.activeFiles());
  services_->waitFiles.validateFolders();
  return polling_->connect();
}

bool VandrelEngine::inDesignNeeded() const { return configurationGate_ && configurationGate_->inDesignNeeded(); }

// Bears a second call, which happens when the destructor follows an explicit stop: the flag simply
// stays set, and stop() is skipped once the scheduler no longer runs.
void VandrelEngine::stopProcessing() {
  // Only the end of the program stops processing: the next save is the closing one.
  closing_.store(true, std::memory_order_release);
  if (polling_ && polling_->isRunning()) polling_->stop(true);
  if (configurationGate_) configurationGate_->reset();
}

// Unlike stopProcessing() this leaves closing_ alone, so later saves are ordinary ones and
// processing can be started again. finishStop() then lets the scheduler see whether the stop is
// complete.
void VandrelEngine::requestStop() {
  if (polling_ && polling_->isRunning()) polling_->stop(false);
  recheckConfiguration();
}

void VandrelEngine::finishStop() {
  if (polling_) polling_->checkStopped();
}

// Resets the gate, so that its next check does not rest on an earlier result.
void VandrelEngine::recheckConfiguration() {
  if (configurationGate_) configurationGate_->reset();
}

// Returns null until load() has made the gate, so the caller has to test the result.
std::unique_ptr<CErrorCheck> VandrelEngine::checkConfigurationForList(
    const std::function<bool(const FlowNode&)>& iconMissing, PathProbes probes) const {
  return configurationGate_ ? configurationGate_->checkForList(iconMissing, std::move(probes)) : nullptr;
}

bool VandrelEngine::recheckNode(FlowNode& node, const std::function<bool(const FlowNode&)>& iconMissing) const {
  return configurationGate_ && configurationGate_->recheckNode(node, iconMissing);
}

QString VandrelEngine::supportInfo(bool withVersions, const std::stop_token& stop) const {
  SupportFacts facts{identity_.buildText, {}, {}, paths_.programFolder};
  {
    CStatistics& statistics = services_->flowModel.statistics;
    // One lock covers both summaries, so the two counts belong to the same moment. It is given up
    // at the end of the block, before componentVersions() may spend seconds on outside programs
    // while workers want to count.
    std::lock_guard lock(statistics.counterLock());
    facts.processed = CStatistics::summaryText(statistics.processed);
    facts.read = CStatistics::summaryText(statistics.read);
  }
  return supportInfoText(facts, withVersions ? componentVersions(stop) : QStringList());
}

// Null until load() has made the environment. The record returned stays alive and unchanged for
// its holder even when applySettings() stores a newer one.
std::shared_ptr<const UploadSettings> VandrelEngine::uploadSettings() const {
  return uploadEnvironment_ ? uploadEnvironment_->settings.load() : nullptr;
}

std::shared_ptr<const DownloadSettings> VandrelEngine::downloadSettings() const {
  return downloadEnvironment_ ? downloadEnvironment_->settings.load() : nullptr;
}

void VandrelEngine::save() { services_->settingsFile.saveSettings(false); }

void VandrelEngine::freeModel() { clearActiveFiles(services_->flowModel.activeFiles(), nullptr); }
