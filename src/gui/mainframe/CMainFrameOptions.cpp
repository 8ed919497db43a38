// File > Options and the Install dialog: what the sheet needs of the window
// (its runner and prompts, the engine's CONNECT, the remote folder test, the
// lists of files in work) and how the window runs them; what comes before
// and after them is OptionsCommands'.
#include "gui/mainframe/CMainFrame.h"

#include "app/CommandLine.h"
#include "app/ProgramPaths.h"
#include "dialogs/DialogForm.h"
#include "dialogs/Prompts.h"
#include "dialogs/SheetForm.h"
#include "dialogs/folderlist/CRemoteFolderCheckDlg.h"
#include "dialogs/options/CInstallDlg.h"
#include "dialogs/options/COptionServerPage.h"
#include "engine/socket/SocketClient.h"
#include "engine/startup/EngineSettings.h"
#include "engine/upload/FtpProxyTest.h"
#include "engine/upload/FtpSession.h"
#include "gui/mainframe/FrameBackend.h"
#include "indesign/CInDesign.h"
#include "indesign/InDesignTestLog.h"
#include "indesign/InDesignWorker.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/settings/RootSettings.h"
#include "platform/Autostart.h"
#include "platform/GuiMessages.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>

#include <functional>
#include <optional>

namespace gui {

dialogs::OptionsHost CMainFrame::optionsHost() {
  dialogs::OptionsHost host;
  host.settings = backend_.rootSettings();
  host.prompts = prompts_;
  host.model = backend_.flowModel();
  host.simpleMode = backend_.simpleMode();
  host.uploadToDll = start_.uploadToDll;
  host.logEntriesAtStart = int(backend_.logCapacity());
  host.programPath = QCoreApplication::applicationFilePath();
  host.sendConnect = [this](const std::stop_token& cancel) { return backend_.connectQuorvane(cancel); };
  host.rebuildHttpSession = [this] { backend_.refreshQuorvaneEndpoint(); };
  const auto ftpRoot = [this] {
    const RootSettings* settings = backend_.rootSettings();
    const QString program = QDir(start_.programFolder).filePath(QStringLiteral("vandrel"));
    return settings ? ftpRootSettingsFrom(*settings, ProgramPaths::forFolder(start_.programFolder, program),
                                          CommandLineSwitches{})
                    : FtpRootSettings{};
  };
  host.testFolder = [this, ftpRoot](FolderNode& typed) {
    std::vector<std::unique_ptr<FolderNode>> folders;
    folders.push_back(typed.copySettings());
    dialogs::CRemoteFolderCheckDlg test(std::move(folders), ftpRoot(), start_.programFolder);
    runFrameDialog(test);
  };
  if (FlowModel* model = backend_.flowModel()) {
    host.testRemoteFolders = [this, ftpRoot, model] {
      dialogs::CRemoteFolderCheckDlg test(dialogs::RemoteFolderTest::remoteFolders(*model), ftpRoot(),
                                          start_.programFolder);
      runFrameDialog(test);
    };
  }
  host.runDialog = [this](dialogs::CToolTipDlg& dialog) { return runFrameDialog(dialog); };
  // The test has an InDesign connection of its own: processing, and with it
  // the InDesign worker, is stopped while the sheet is open.
  InDesignEnvironment inDesign = inDesignEnvironmentFor(
      ProgramPaths::forFolder(start_.programFolder, host.programPath), profile_, nullptr);
  if (!start_.inDesignStandin.isEmpty()) inDesign.launch.program = start_.inDesignStandin;
  host.testInDesign = [inDesign](const QString& document, const QString& log, const std::stop_token& cancel) {
    CInDesign worker(inDesign);
    // Cancel ends the application, so the call waiting on it fails at once.
    const std::stop_callback end(cancel, [&worker] { worker.endProcess(); });
    extractIndesignTest(worker, document, log);
    worker.Close();
  };
  host.scanFonts = [fonts = inDesign.fontList](const QString& folder, const std::atomic<bool>& stop,
                                                const std::function<void(const QString&)>& progress) {
    const bool done = fonts->scanFontFolder(platform::withTrailingSeparator(folder), &stop, progress);
    return done ? std::optional<int>(int(fonts->entries().size())) : std::nullopt;
  };
  // A connection of its own, closed again: the link itself is stopped with
  // processing while the sheet is open.
  host.testSocketLink = [this](const std::stop_token& cancel) {
    CSocketClient client(socketLinkSettingsFrom(*backend_.rootSettings()), SocketLinkServices{});
    QString report;
    client.start(&report, cancel);
    return report;
  };
  if (const std::optional<FtpProxyTestServer> server = ftpProxyTestServerFrom(profile_)) {
    const ftp::FtpTimeouts timeouts = ftpRoot().timeouts;
    host.testFtpProxy = [server = *server, timeouts, folder = start_.programFolder](
                            const proxyType& proxy, const std::function<void(const QString&)>& status) {
      return runFtpProxyTest(server, proxy, timeouts, folder, status);
    };
  }
  host.temporaryPathsInUse = [this] { return optionsCommands_.temporaryPathsInUse(); };
  host.setAutostart = [this, program = host.programPath](int mode) {
    platform::AutostartPaths paths = platform::AutostartPaths::standard();
    if (!start_.autostartEntry.isEmpty()) paths.autostartEntry = start_.autostartEntry;
    return platform::setAutostartEntry(platform::AutostartMode(mode), program, paths);
  };
  if (backend_.waitingFiles()) {
    host.backupChanged = [this] { optionsCommands_.backupChanged(); };
    host.checkBackup = [waiting = backend_.waitingFiles()](bool copies, const std::stop_token& stop) {
      return waiting->checkBackupFolder(copies, stop);
    };
    host.finishBackupCheck = [waiting = backend_.waitingFiles()](const std::vector<QString>& strays,
                                                                 const std::stop_token& stop) {
      waiting->finishBackupCheck(strays, stop);
    };
  }
  return host;
}

OptionsCommands::View CMainFrame::optionsView() {
  return {[this] {
            dialogs::COptionServerPage sheet(optionsHost());
            return dialogs::runSheet(sheet, *dialogRunner_, *prompts_, this);
          },
          [this](dialogs::Prompts& prompts, bool& samplesWanted) {
            dialogs::OptionsHost host = optionsHost();
            host.prompts = &prompts;
            dialogs::CInstallDlg dialog(host);
            const int result = runFrameDialog(dialog);
            samplesWanted = dialog.samplesWanted();
            return result;
          },
          [this](const QString& text) { setStatusText(text); },
          [this] { channel_->post(platform::GuiMessage::firstRunImport, nullptr); }, [this] { return lifecycle_.closing(); }};
}

}  // namespace gui
