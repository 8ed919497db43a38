/*
 * Fills a dialogs::OptionsHost with values read at once and with callbacks the dialogs run later.
 * Callbacks either go to the backend, to OptionsCommands or to the window's View, or do a test
 * themselves with objects made for that one run. Those that depend on the model, the waiting files
 * or a configured proxy test server are assigned only when these exist as host() is called.
 */
#include "gui/presenters/OptionsHostBuilder.h"

#include "app/CommandLine.h"
#include "app/ProgramPaths.h"
#include "dialogs/folderlist/RemoteFolderTest.h"
#include "engine/socket/SocketClient.h"
#include "engine/startup/EngineSettings.h"
#include "engine/upload/FtpProxyTest.h"
#include "engine/upload/FtpSession.h"
#include "gui/presenters/OptionsCommands.h"
#include "gui/shared/FrameBackend.h"
#include "indesign/CInDesign.h"
#include "indesign/InDesignTestLog.h"
#include "indesign/InDesignWorker.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/settings/RootSettings.h"
#include "platform/Autostart.h"
#include "platform/IniProfile.h"
#include "platform/Paths.h"

#include <QDir>

namespace gui {

// Null settings, as before loading, give default FTP settings. The command-line switches are
// passed as defaults, so switches the program was started with have no effect on the result.
FtpRootSettings frameFtpRoot(const RootSettings* settings, const QString& programFolder) {
  if (!settings) return FtpRootSettings{};
  const QString program = QDir(programFolder).filePath(QStringLiteral("vandrel"));
  return ftpRootSettingsFrom(*settings, ProgramPaths::forFolder(programFolder, program), CommandLineSwitches{});
}

OptionsHostBuilder::OptionsHostBuilder(FrameBackend& backend, platform::IniProfile& profile,
                                       OptionsCommands& commands, Setup setup, View view)
    : backend_(backend), profile_(profile), commands_(commands), setup_(std::move(setup)), view_(std::move(view)) {}

// Several callbacks capture this builder, and others hold raw pointers to the model or the waiting
// files, so all of these must outlive the returned host. Call it anew for each dialog: the values
// and the choice of optional callbacks reflect the moment of the call.
dialogs::OptionsHost OptionsHostBuilder::host(dialogs::Prompts& prompts) {
  dialogs::OptionsHost host;
  host.settings = backend_.rootSettings();
  host.prompts = &prompts;
  host.model = backend_.flowModel();
  host.simpleMode = backend_.simpleMode();
  host.uploadToDll = setup_.uploadToDll;
  host.logEntriesAtStart = int(backend_.logCapacity());
  host.programPath = setup_.programPath;
  host.sendConnect = [this](const std::stop_token& cancel) { return backend_.connectQuorvane(cancel); };
  host.rebuildHttpSession = [this] { backend_.refreshQuorvaneEndpoint(); };
  // Evaluated at each folder test, not here, so a test connects with the settings as they stand
  // when it is started.
  const auto ftpRoot = [this] { return frameFtpRoot(backend_.rootSettings(), setup_.programFolder); };
  host.testFolder = [this, ftpRoot](FolderNode& typed) {
    std::vector<std::unique_ptr<FolderNode>> folders;
    // The test receives a copy it owns; the page's own folder object stays with the page and can
    // be edited further without touching the test.
    folders.push_back(typed.copySettings());
    view_.testFolders(std::move(folders), ftpRoot());
  };
  // Without a model there are no folders to collect, so this callback is not assigned.
  if (FlowModel* model = backend_.flowModel()) {
    host.testRemoteFolders = [this, ftpRoot, model] {
      view_.testFolders(dialogs::RemoteFolderTest::remoteFolders(*model), ftpRoot());
    };
  }
  host.runDialog = view_.runDialog;
  // The test has an InDesign connection of its own: processing, and with it
  // the InDesign worker, is stopped while the sheet is open.
  InDesignEnvironment inDesign =
      inDesignEnvironmentFor(ProgramPaths::forFolder(setup_.programFolder, host.programPath), profile_, nullptr);
  // Must come before the lambda below, which copies the environment; a later change would not
  // reach the test.
  if (!setup_.inDesignStandin.isEmpty()) inDesign.launch.program = setup_.inDesignStandin;
  host.testInDesign = [inDesign](const QString& document, const QString& log, const std::stop_token& cancel) {
    // Declared before the stop callback, so it is destroyed after it: the callback's destructor
    // unregisters it, waiting if it is running on another thread, and endProcess() never meets a
    // destroyed worker. If the stop was requested beforehand, the callback runs at once, while it
    // is being constructed.
    CInDesign worker(inDesign);
    // Cancel ends the application, so the call waiting on it fails at once.
    const std::stop_callback end(cancel, [&worker] { worker.endProcess(); });
    extractIndesignTest(worker, document, log);
    worker.Close();
  };
  host.scanFonts = [fonts = inDesign.fontList](const QString& folder, const std::atomic<bool>& stop,
                                                const std::function<void(const QString&)>& progress) {
    const bool done = fonts->scanFontFolder(platform::withTrailingSeparator(folder), &stop, progress);
    // An unfinished scan gives no value, which keeps it apart from a finished scan that leaves the
    // list empty and gives 0.
    return done ? std::optional<int>(int(fonts->entries().size())) : std::nullopt;
  };
  // A connection of its own, closed again: the link itself is stopped with
  // processing while the sheet is open.
  host.testSocketLink = [this](const std::stop_token& cancel) {
    // The settings are dereferenced when the test runs, so they must be loaded by then.
    CSocketClient client(socketLinkSettingsFrom(*backend_.rootSettings()), SocketLinkServices{});
    QString report;
    client.start(&report, cancel);
    return report;
  };
  // The server and the timeouts are copied now, unlike in the folder tests, so this callback does
  // not need the builder and keeps the timeouts from when the host was built.
  if (const std::optional<FtpProxyTestServer> server = ftpProxyTestServerFrom(profile_)) {
    const ftp::FtpTimeouts timeouts = ftpRoot().timeouts;
    host.testFtpProxy = [server = *server, timeouts, folder = setup_.programFolder](
                            const proxyType& proxy, const std::function<void(const QString&)>& status) {
      return runFtpProxyTest(server, proxy, timeouts, folder, status);
    };
  }
  host.temporaryPathsInUse = [this] { return commands_.temporaryPathsInUse(); };
  // The mode is cast unchecked, so the caller must pass a value of platform::AutostartMode. The
  // setup's entry replaces just that one path; the others stay standard.
  host.setAutostart = [this, program = host.programPath](int mode) {
    platform::AutostartPaths paths = platform::AutostartPaths::standard();
    if (!setup_.autostartEntry.isEmpty()) paths.autostartEntry = setup_.autostartEntry;
    return platform::setAutostartEntry(platform::AutostartMode(mode), program, paths);
  };
  // The three backup callbacks are assigned together or not at all, so a page that finds one can
  // count on the others.
  if (waitFilesType* waiting = backend_.waitingFiles()) {
    host.backupChanged = [this] { commands_.backupChanged(); };
    host.checkBackup = [waiting](bool copies, const std::stop_token& stop) {
      return waiting->checkBackupFolder(copies, stop);
    };
    host.finishBackupCheck = [waiting](const std::vector<QString>& strays, const std::stop_token& stop) {
      waiting->finishBackupCheck(strays, stop);
    };
  }
  return host;
}

}  // namespace gui
