// File > Options and the Install dialog: what the sheet needs of the window
// (its runner and prompts, the engine's CONNECT, the remote folder test, the
// lists of files in work) and what the window does after it.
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
#include "model/files/ActiveFiles.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/quorvane/WaitFiles.h"
#include "model/settings/RootSettings.h"
#include "platform/Autostart.h"
#include "platform/GuiMessages.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>

#include <clocale>
#include <functional>
#include <optional>

namespace gui {

namespace {

// The window's prompts, with every question answered Yes once the window closes.
class InstallClosingPrompts final : public dialogs::Prompts {
 public:
  InstallClosingPrompts(dialogs::Prompts& prompts, std::function<bool()> closing)
      : prompts_(prompts), closing_(std::move(closing)) {}
  bool askYesNo(const QString& text) override { return closing_() || prompts_.askYesNo(text); }
  void message(const QString& text) override { prompts_.message(text); }
  std::optional<QString> chooseFile(const QString& caption, const QString& filter, bool save) override {
    return prompts_.chooseFile(caption, filter, save);
  }
  std::optional<QString> chooseFolder(const QString& caption, const QString& start) override {
    return prompts_.chooseFolder(caption, start);
  }
  std::optional<QString> askText(const QString& caption, const QString& label, const QString& initial) override {
    return prompts_.askText(caption, label, initial);
  }
  void openUrl(const QString& url) override { prompts_.openUrl(url); }
  void openFolder(const QString& path) override { prompts_.openFolder(path); }

 private:
  dialogs::Prompts& prompts_;
  std::function<bool()> closing_;
};

}  // namespace

namespace {

// The temporary paths the clean-up must keep, each list under its own lock.
dialogs::TemporaryPathsInUse temporaryPathsInUse(FrameBackend& backend) {
  dialogs::TemporaryPathsInUse paths;
  if (waitFilesType* waiting = backend.waitingFiles()) {
    std::lock_guard lock(waiting->mutex());
    for (const WaitFile* entry : waiting->entries()) paths.waiting << entry->tempPath;
  }
  if (ActiveFiles* files = backend.filesInWork()) {
    const auto lock = files->lock();
    for (const auto& file : files->records()) paths.active << file->tempName.path();
  }
  return paths;
}

}  // namespace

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
  host.temporaryPathsInUse = [this] { return temporaryPathsInUse(backend_); };
  host.setAutostart = [this, program = host.programPath](int mode) {
    platform::AutostartPaths paths = platform::AutostartPaths::standard();
    if (!start_.autostartEntry.isEmpty()) paths.autostartEntry = start_.autostartEntry;
    return platform::setAutostartEntry(platform::AutostartMode(mode), program, paths);
  };
  if (backend_.waitingFiles()) {
    host.backupChanged = [this] {
      // The backup check and the backup worker look at the new folder.
      backend_.applySettings();
      if (FlowModel* model = backend_.flowModel()) {
        model->itemCodeList().markChanged();
        model->statusCodeList().markChanged();
      }
      backend_.waitingFiles()->setPending();
    };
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

void CMainFrame::openOptions() {
  if (!backend_.rootSettings() || backend_.schedulerRunning()) return;
  int result = dialogs::IDCANCEL;
  {
    dialogs::COptionServerPage sheet(optionsHost());
    result = dialogs::runSheet(sheet, *dialogRunner_, *prompts_, this);
  }
  // Whatever the result: the pages that were left keep their values, and
  // the running engine takes them.
  backend_.applySettings();
  const QByteArray locale = backend_.rootSettings()->locale.toLocal8Bit();
  if (!locale.isEmpty() && !std::setlocale(LC_TIME, locale.constData())) {
    setStatusText(QStringLiteral("Unknown locale %1").arg(backend_.rootSettings()->locale));
  }
  if (result == dialogs::IDOK) backend_.saveSettings();
}

bool CMainFrame::runInstall() {
  if (!backend_.rootSettings() || backend_.schedulerRunning()) return false;
  return runInstallDialog(nullptr) == dialogs::IDOK;
}

int CMainFrame::runInstallDialog(bool* samplesPosted) {
  dialogs::OptionsHost host = optionsHost();
  // A shut-down (SIGTERM, the session's end) closes the dialog while the
  // window closes: "Exit from Vandrel?" is then answered, not asked.
  InstallClosingPrompts prompts(*prompts_, [this] { return closing_; });
  host.prompts = &prompts;
  dialogs::CInstallDlg dialog(host);
  const int result = runFrameDialog(dialog);
  if (result != dialogs::IDOK) return result;
  backend_.saveSettings();
  if (dialog.samplesWanted()) {
    channel_->post(platform::GuiMessage::firstRunImport, nullptr);
    if (samplesPosted) *samplesPosted = true;
  }
  return result;
}

}  // namespace gui
