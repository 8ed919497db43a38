/*
 * Translates the root settings, program paths and command line switches into the settings objects
 * of the engine's parts. applyEngineSettings sets what is fixed for the run and then calls
 * applyRunningEngineSettings, which holds the values that can be applied again later. The
 * functions that build download, upload, FTP and client settings return new objects and leave the
 * services alone, while the two environment makers tie such objects to the shared services. The
 * temporary folder's number and path are carried from run to run in the ini profile. Many numbers
 * are raised to a minimum before a cast to an unsigned type.
 */
#include "engine/startup/EngineSettings.h"

#include "app/CommandLine.h"
#include "app/Logs.h"
#include "app/ProgramPaths.h"
#include "engine/EngineServices.h"
#include "engine/intake/IntakeJournal.h"
#include "engine/intake/TempFolder.h"
#include "engine/upload/SimilarUpload.h"
#include "engine/processing/FileLogs.h"
#include "engine/processing/FolderCleanup.h"
#include "engine/processing/FilesInWork.h"
#include "engine/processing/LogFinishedFile.h"
#include "engine/processing/Retry.h"
#include "engine/startup/QuorvaneEngineHooks.h"
#include "engine/startup/VandrelEngine.h"
#include "model/files/ActiveFiles.h"
#include "model/flow/FolderDatabases.h"
#include "model/flow/FolderNode.h"
#include "model/files/ProcessingSettings.h"
#include "model/settings/RootSettings.h"
#include "model/quorvane/WaitFiles.h"
#include "platform/IniProfile.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace {

// startTempFolder reads the keys that writeTempFolderProfileValues writes, so both have to use
// this one section.
const QString dataSection = QStringLiteral("Data");

}  // namespace

void applyEngineSettings(const RootSettings& settings, const QStringList& failFolders, const ProgramPaths& paths,
                         const CommandLineSwitches& switches, EngineServices& services) {
  // The temporary folder of this run, the journal and the log size are fixed at start.
  const QString tempFolder =
      platform::withTrailingSeparator(settings.tempfolder.isEmpty() ? paths.tempFolder : settings.tempfolder);
  // Changes a copy of the present settings and puts it back, so that fields not named here keep
  // their values. The same pattern is used for the wait files and in applyRunningEngineSettings.
  ProcessingSettings processing = services.flowModel.processingSettings();
  processing.tempFolder = tempFolder;
  processing.noads = switches.noads;
  services.flowModel.setProcessingSettings(processing);
  WaitFilesSettings waiting = services.waitFiles.settings();
  waiting.dbFilesFolder = platform::withTrailingSeparator(paths.dbFilesFolder);
  waiting.tempFolder = tempFolder;
  services.waitFiles.setSettings(waiting);
  services.intake->journal.setFolder(paths.dbFilesFolder);
  // The limit is applied while the number is still signed: -5 becomes 1, where a direct cast to
  // size_t would give an enormous log size.
  services.fileLogs.configure(paths.programFolder, std::size_t(std::max(settings.filelogentries, 1)));
  // Comes last and starts from the settings stored above, so the temporary folder and noads set
  // there are kept.
  applyRunningEngineSettings(settings, failFolders, paths, services);
}

// Leaves the temporary folder, the journal folder and the log size alone, because work in progress
// depends on them staying the same for the whole run.
void applyRunningEngineSettings(const RootSettings& settings, const QStringList& failFolders,
                                const ProgramPaths& paths, EngineServices& services) {
  ProcessingSettings processing = services.flowModel.processingSettings();
  processing.minRetries = settings.minretries;
  processing.retryTime = ProcessingSettings::retryTimeFromSetting(settings.retrytime);
  // A negative value becomes 0; cast directly, -5 would turn into 18446744073709551611 and the
  // time would practically never run out.
  processing.failTime = std::uint64_t(std::max(settings.failtime, 0));
  processing.flowAnimation = settings.flowanimation;
  processing.failFolders = failFolders;
  processing.failMaxSize = CleanupLimits::megabytes(settings.failmaxsize);
  processing.failMaxAge = std::uint32_t(std::max(settings.failmaxage, 0));
  processing.backupMaxSize = CleanupLimits::megabytes(settings.backupmaxsize);
  processing.backupMaxAge = std::uint32_t(std::max(settings.backupmaxage, 0));
  services.flowModel.setProcessingSettings(processing);
  services.flowModel.runState().threadPriority = settings.cpupriority;
  setRememberUploadsMs(services.flowModel.activeFiles(), settings.rememberuploads);

  services.intake->tempFolder.maxFiles = int(settings.maxfiles);

  // Stays empty while backups are off, even if a folder is configured, and is used for both the
  // wait files and the folder databases below.
  const QString backupFolder =
      settings.enablebackup ? platform::withTrailingSeparator(settings.backupfolder) : QString();
  WaitFilesSettings waiting = services.waitFiles.settings();
  waiting.backupFolder = backupFolder;
  // Needs all three: backups enabled, the option for wait files set, and a folder configured. The
  // setting itself is tested for being empty, not the path built from it.
  waiting.backupFolderInUse = settings.enablebackup && settings.backupwaitfiles && !settings.backupfolder.isEmpty();
  waiting.defaultFailFolder = platform::withTrailingSeparator(settings.defaultfailfolder);
  services.waitFiles.setSettings(waiting);

  services.flowModel.folderDatabases.setPaths({platform::withTrailingSeparator(paths.dbFilesFolder), backupFolder});
}

SchedulerSettings schedulerSettingsFrom(const RootSettings& settings, const CommandLineSwitches& switches) {
  SchedulerSettings scheduler;
  // At least 100, so a small or negative setting cannot make the scheduler poll without pause: 20
  // becomes 100, 500 stays 500.
  scheduler.pollInterval = std::uint32_t(std::max(settings.pollinterval, 100));
  scheduler.superdebug = switches.superdebug;
  return scheduler;
}

// Continues in the folder of the last run when it is still usable, otherwise starts a new one
// under the base. The base is created and set first, since both the check of the kept folder and
// the fallback depend on it.
void startTempFolder(intake::TempFolder& temp, const QString& baseFolder, const platform::IniProfile& profile,
                     const std::optional<QString>& driveFolder) {
  const QString base = platform::withTrailingSeparator(baseFolder);
  QDir().mkpath(base);
  temp.setBase(base);
  // 0 means that no number was kept, and temp then keeps the one it has. The number is restored
  // before a possible rotation below.
  if (const int number = profile.getInt(dataSection, QStringLiteral("currenttempnumber"), 0); number != 0) {
    temp.setNumber(std::uint16_t(number));
  }
  // A given driveFolder takes the place of the profile value even when it is empty; an empty one
  // leads to a new folder.
  const QString kept = driveFolder ? *driveFolder
                                   : platform::withTrailingSeparator(
                                         profile.getString(dataSection, QStringLiteral("currenttempfolder")));
  // A folder kept from a different base is not used again, nor one that has been deleted since.
  // The separator at the end of base matters: "/tmp/v/" does not match "/tmp/v2/x".
  if (!kept.isEmpty() && kept.startsWith(base) && QFileInfo(kept).isDir()) {
    temp.setCurrent(kept);
    debugLog("current temp folder %s", kept);
    return;
  }
  temp.setCurrent(base);
  temp.rotateTempFolder();
}

// Stores the two values that startTempFolder needs to go on in the same folder at the next start.
void writeTempFolderProfileValues(const intake::TempFolder& temp, platform::IniProfile& profile) {
  profile.writeInt(dataSection, QStringLiteral("currenttempnumber"), temp.number());
  profile.writeString(dataSection, QStringLiteral("currenttempfolder"), temp.current());
}

// Used for downloads and uploads alike, so both work with the same timeouts, proxy and rollback
// setting.
FtpRootSettings ftpRootSettingsFrom(const RootSettings& settings, const ProgramPaths& paths,
                                   const CommandLineSwitches& switches) {
  FtpRootSettings ftp;
  // Filled by position: connect, send, receive. All three are int, so a changed order would still
  // compile.
  ftp.timeouts = {int(settings.ftpTimeOuts.connect), int(settings.ftpTimeOuts.send), int(settings.ftpTimeOuts.receive)};
  ftp.rollback = settings.ftprollback;
  ftp.proxy = settings.ftpProxy;
  ftp.logFtp = switches.logftp;
  ftp.programFolder = paths.programFolder;
  return ftp;
}

std::shared_ptr<DownloadEnvironment> makeDownloadEnvironment(const RootSettings& settings, const ProgramPaths& paths,
                                                             const CommandLineSwitches& switches,
                                                             const std::shared_ptr<EngineServices>& services) {
  auto environment = std::make_shared<DownloadEnvironment>();
  environment->serverBusy = services->serverBusy;
  environment->intake = services->intake;
  environment->downloadJournal = services->downloadJournal;
  environment->runState = services->flowModel.sharedRunState();
  // Asks for the folder list at each call, so the downloads see later changes to it. The captured
  // pointer keeps the services alive as long as this function object exists.
  environment->folders = [services] { return services->flowModel.folderList(); };
  environment->folderLogging = switches.folderlogging;
  environment->settings.store(downloadSettingsFrom(settings, paths, switches));
  return environment;
}

// Returns a new const object each time. Changed settings are passed on by storing another object,
// so a reader still holding the old one sees consistent values to the end.
std::shared_ptr<const DownloadSettings> downloadSettingsFrom(const RootSettings& settings, const ProgramPaths& paths,
                                                             const CommandLineSwitches& switches) {
  auto download = std::make_shared<DownloadSettings>();
  download->ftp = ftpRootSettingsFrom(settings, paths, switches);
  download->remotePollInterval = std::uint32_t(std::max(settings.remotepollinterval, 100));
  download->downloadThreadsPerServer = settings.downloadthreadsperserver;
  download->discAccessTime = std::uint32_t(std::max(settings.discaccesstime, 0));
  return download;
}

std::shared_ptr<UploadEnvironment> makeUploadEnvironment(const RootSettings& settings, const ProgramPaths& paths,
                                                         const CommandLineSwitches& switches,
                                                         const std::shared_ptr<EngineServices>& services) {
  auto environment = std::make_shared<UploadEnvironment>();
  environment->serverBusy = services->serverBusy;
  environment->uploadJournal = services->uploadJournal;
  environment->noads = switches.noads;
  environment->settings.store(uploadSettingsFrom(settings, paths, switches));
  // An aliasing shared_ptr: it points at a member of the flow model but shares ownership of the
  // whole EngineServices, so the member cannot disappear while the uploads use it. fileQueueWakes
  // below does the same.
  environment->activeFiles = std::shared_ptr<ActiveFiles>(services, &services->flowModel.activeFiles());
  environment->runState = services->flowModel.sharedRunState();
  environment->fileQueueWakes = std::shared_ptr<FileQueueWakes>(services, &services->flowModel.fileQueueWakes());
  UploadOutcomes& outcomes = environment->outcomes;
  // The caller's pointer is passed on by reference, so removeActiveFile can change it.
  outcomes.removeActiveFile = [services](File*& file) { removeActiveFile(services->flowModel.activeFiles(), file); };
  outcomes.switchToRetry = [services](File& file) {
    // Held to the end of the lambda, so the file changes state while no other holder of the lock
    // can look at it.
    ActiveFilesLock lock = services->flowModel.activeFiles().lock();
    switchToRetry(file);
  };
  outcomes.logFinishedFile = [services](File& file, ActionNodeBase&) { logFinishedFile(services->fileLogs, file, false); };
  outcomes.advanceToNextAction = [services](File& file) {
    // One lock covers both steps, so no other holder of it sees the new action index on a file
    // that is not yet queued.
    ActiveFilesLock lock = services->flowModel.activeFiles().lock();
    setActionIndex(file, -1);
    file.queueForWorker();
  };
  return environment;
}

std::shared_ptr<const UploadSettings> uploadSettingsFrom(const RootSettings& settings, const ProgramPaths& paths,
                                                         const CommandLineSwitches& switches) {
  auto upload = std::make_shared<UploadSettings>();
  // A folder node made only to carry the FTP server from the root settings in the form used for
  // remote folders. It is created anew at each call and is not added to the flow model here.
  upload->serviceFolder = std::make_shared<FolderNode>();
  FolderSettings& ftp = upload->serviceFolder->settings;
  ftp.ftpServer = true;
  ftp.remote = true;
  ftp.ftphostname = settings.ftphostname;
  ftp.ftpusername = settings.ftpusername;
  ftp.ftppassword = settings.ftppassword;
  ftp.ftpfolder = settings.ftpfolder.isEmpty() ? QStringLiteral("/") : settings.ftpfolder;
  ftp.ftpport = settings.ftpport;
  ftp.passiveftp = settings.passiveftp;
  ftp.ftpbusy = settings.ftpbusy;
  upload->ftp = ftpRootSettingsFrom(settings, paths, switches);
  // At least one thread, since with 0 no upload would ever run. The literal is 1u because std::max
  // needs both arguments to have the same type.
  upload->uploadThreads = int(std::max(settings.uploadthreads, 1u));
  upload->backupCleanUp.maxSize = CleanupLimits::megabytes(settings.backupmaxsize);
  upload->backupCleanUp.maxAge = std::uint32_t(std::max(settings.backupmaxage, 0));
  return upload;
}

// Reads the mode as octal: "0644" gives 6*64 + 4*8 + 4 = 420. "0999" has digits that are not
// octal, and "1777" is 1023, above the limit of 511, so both are logged and replaced by the
// fallback. A missing or blank entry uses the fallback without a log line.
mode_t deliveryModeFrom(const platform::IniProfile& profile) {
  constexpr mode_t fallback = 0644;
  const QString text = profile.getString(QStringLiteral("Files"), QStringLiteral("deliverymode")).trimmed();
  if (text.isEmpty()) return fallback;
  bool ok = false;
  const uint mode = text.toUInt(&ok, 8);
  if (!ok || mode > 0777) {
    writelog("Vandrel.ini [Files] deliverymode=%s is not a file mode such as 0644, 0644 is used", text);
    return fallback;
  }
  return mode_t(mode);
}

// The endpoint's present values serve as defaults, so a missing entry keeps them, the reply size
// rounded down to whole megabytes.
void readReplyLimits(const platform::IniProfile& profile, QuorvaneEndpoint& endpoint) {
  const QString section = QStringLiteral("Limits");
  const int megabytes = profile.getInt(section, QStringLiteral("maxreplymb"), int(endpoint.maxReplyBytes >> 20));
  // At least 1 MB, which is 1048576 bytes. The cast comes before the shift because 4096 MB is
  // 4294967296 bytes, too many for a 32-bit int.
  endpoint.maxReplyBytes = qint64(std::max(megabytes, 1)) << 20;
  endpoint.totalTimeout = profile.getInt(section, QStringLiteral("quorvanetotalseconds"), endpoint.totalTimeout);
}

// The endpoint's reply size limit and total timeout are not set here; they keep their defaults
// until readReplyLimits is called on the endpoint.
QuorvaneClientSettings quorvaneClientSettings(const RootSettings& settings, const ProgramPaths& paths,
                                              const EngineIdentity& identity, const CommandLineSwitches& switches) {
  QuorvaneClientSettings client;
  QuorvaneEndpoint& endpoint = client.endpoint;
  endpoint.hostname = settings.hostname;
  endpoint.port = settings.port;
  endpoint.secure = settings.secure;
  endpoint.quorvanefolder = settings.quorvanefolder;
  endpoint.username = settings.username;
  endpoint.password = settings.password;
  endpoint.proxy.enabled = settings.httpProxy.enabled;
  endpoint.proxy.host = settings.httpProxy.host;
  endpoint.proxy.port = settings.httpProxy.port;
  endpoint.proxy.authenticate = settings.httpProxy.authentication;
  endpoint.proxy.username = settings.httpProxy.user;
  endpoint.proxy.password = settings.httpProxy.password;
  endpoint.connectTimeout = int(settings.httpTimeOuts.connect);
  endpoint.receiveTimeout = int(settings.httpTimeOuts.receive);
  endpoint.sendTimeout = int(settings.httpTimeOuts.send);
  client.programFolder = paths.programFolder;
  client.dbFilesFolder = platform::withTrailingSeparator(paths.dbFilesFolder);
  client.packagesFolder = paths.packagesFolder;
  // Empty when backups are off, so a folder that is still configured is not passed to the client.
  client.backupFolder = settings.enablebackup ? settings.backupfolder : QString();
  client.buildText = identity.buildText;
  client.computerName = identity.computerName;
  client.userName = identity.userName;
  client.maxPackageSize = settings.maxpackagesize;
  client.maxPackageFiles = settings.maxpackagefiles;
  client.superdebug = switches.superdebug;
  client.sms.username = settings.alertsmsusername;
  client.sms.password = settings.alertsmspassword;
  return client;
}

// Copies the values as they are, even when the link is disabled; nothing is opened here.
SocketLinkSettings socketLinkSettingsFrom(const RootSettings& settings) {
  SocketLinkSettings link;
  link.enabled = settings.enablesocket;
  link.server = settings.server;
  link.httpPort = settings.serverhttpport;
  link.listenPort = settings.listenport;
  link.comUrl = settings.comurl;
  return link;
}
