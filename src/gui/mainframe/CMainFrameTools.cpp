// The main window's Tools commands: the regular-expression test (modeless,
// one at a time), the process watchdog's dialog, the dialog monitor's and
// the activation of files; and the Help menu's support upload (modeless, one
// at a time) and upgrade download.
#include "gui/mainframe/CMainFrame.h"

#include "app/CommandLine.h"
#include "app/ProgramPaths.h"
#include "app/Version.h"

#include "dialogs/ModelessDialog.h"
#include "dialogs/SubDialogs.h"
#include "dialogs/tools/CActivateFilesDlg.h"
#include "dialogs/tools/CDownloadUpgradeDlg.h"
#include "dialogs/tools/CMonitorDialogsDlg.h"
#include "dialogs/tools/CMonitorProcessesDlg.h"
#include "dialogs/tools/CRegExTestDlg.h"
#include "dialogs/tools/CUploadFilesDlg.h"
#include "engine/startup/EngineSettings.h"
#include "engine/support/SupportFtpAccount.h"
#include "engine/upload/FtpSession.h"
#include "gui/mainframe/FrameBackend.h"
#include "model/flow/FlowModel.h"
#include "model/settings/RootSettings.h"
#include "model/settings/SettingsFile.h"
#include "platform/IniProfile.h"
#include "platform/WindowSystem.h"

#include <QDir>

namespace gui {

namespace {

// The account of the profile with the program's FTP proxy and time-outs (none before loading).
SupportFtpAccount toolFtpAccount(const platform::IniProfile& profile, const RootSettings* settings, const ProgramPaths& paths,
                                 const QString& prefix) {
  SupportFtpAccount account = SupportFtpAccount::fromProfile(profile, prefix);
  if (settings) {
    const FtpRootSettings root = ftpRootSettingsFrom(*settings, paths, CommandLineSwitches{});
    account.proxy = ftpProxyFrom(root.proxy);
    account.timeouts = root.timeouts;
  }
  return account;
}

}  // namespace

bool CMainFrame::runToolCommand(int id) {
  switch (id) {
    case mainRegExTest:
      if (!regExTest_) regExTest_ = std::make_unique<dialogs::ModelessDialog>();
      regExTest_->open(std::make_unique<dialogs::CRegExTestDlg>(), *prompts_, this);
      return true;
    case mainMonitorProcesses:
      // Its list is read by the scheduler's passes: changed only while processing is stopped.
      if (RootSettings* settings = backend_.rootSettings(); settings && !backend_.schedulerRunning()) {
        dialogs::CMonitorProcessesDlg dialog(*settings);
        runFrameDialog(dialog);
      }
      return true;
    case mainMonitorDialogs:
      // The scheduler's passes read the settings: changed only while processing is stopped.
      if (SettingsFile* file = backend_.settingsFile(); file && !backend_.schedulerRunning()) {
        platform::NoWindowSystem none;
        dialogs::RunnerSubDialogs subDialogs(*dialogRunner_, *prompts_, this);
        dialogs::CMonitorDialogsDlg dialog(file->monitorDialogs(), start_.windowSystem ? *start_.windowSystem : none,
                                           subDialogs);
        if (runFrameDialog(dialog) == dialogs::IDOK) file->setMonitorDialogs(dialog.settings());
      }
      return true;
    case mainActivateFiles:
      if (FlowModel* model = backend_.flowModel(); model && !backend_.schedulerRunning()) {
        dialogs::CActivateFilesDlg dialog(*model, *prompts_,
                                          {[this] { return chooseFolder(nullptr); },
                                           [this](const QString& text) { setStatusText(text); },
                                           [this](dialogs::CToolTipDlg& list) { runFrameDialog(list); }});
        runFrameDialog(dialog);
      }
      return true;
    case mainUploadFiles: {
      const ProgramPaths paths = ProgramPaths::forFolder(start_.programFolder, QDir(start_.programFolder).filePath(QStringLiteral("vandrel")));
      const RootSettings* settings = backend_.rootSettings();
      dialogs::CUploadFilesDlg::Setup setup{toolFtpAccount(profile_, settings, paths, QStringLiteral("upload")),
                                            settings ? settings->quorvanefolder : QStringLiteral("/"), paths.programFolder,
                                            paths.dbFilesFolder, {}};
      if (!uploadFiles_) uploadFiles_ = std::make_unique<dialogs::ModelessDialog>();
      uploadFiles_->open(std::make_unique<dialogs::CUploadFilesDlg>(std::move(setup), *prompts_), *prompts_, this);
      return true;
    }
    case mainUpgrade: {
      const ProgramPaths paths = ProgramPaths::forFolder(start_.programFolder, QDir(start_.programFolder).filePath(QStringLiteral("vandrel")));
      UpgradeDownload::Setup setup{toolFtpAccount(profile_, backend_.rootSettings(), paths, QStringLiteral("upgrade")),
                                   paths.programFolder, QString::fromLatin1(programBuildString()),
                                   profile_.getString(QStringLiteral("Support"), QStringLiteral("upgradesha256file"))};
      dialogs::CDownloadUpgradeDlg dialog(std::move(setup), *prompts_, [this](const QString& text) { setStatusText(text); });
      runFrameDialog(dialog);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace gui
