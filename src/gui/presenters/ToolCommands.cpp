/*
 * Guards and carries out the tool commands around dialogs that the view runs. The three commands
 * that edit data fetch the settings, settings file or model from the backend at each call, and do
 * nothing when it is null or the scheduler runs. The two setup methods only gather values, and
 * both get their FTP account from account().
 */
#include "gui/presenters/ToolCommands.h"

#include "app/CommandLine.h"
#include "app/ProgramPaths.h"
#include "app/Version.h"
#include "engine/startup/EngineSettings.h"
#include "engine/upload/FtpSession.h"
#include "gui/shared/FrameBackend.h"
#include "model/settings/RootSettings.h"
#include "platform/IniProfile.h"

#include <QDir>

namespace gui {

namespace {

ProgramPaths pathsOf(const QString& programFolder) {
  return ProgramPaths::forFolder(programFolder, QDir(programFolder).filePath(QStringLiteral("vandrel")));
}

}  // namespace

ToolCommands::ToolCommands(FrameBackend& backend, const platform::IniProfile& profile, QString programFolder, View view)
    : backend_(backend), profile_(profile), programFolder_(std::move(programFolder)), view_(std::move(view)) {}

// The dialog edits the live settings in place, so the list is copied beforehand and compared
// afterwards; an unchanged list causes no save.
void ToolCommands::monitorProcesses() {
  RootSettings* settings = backend_.rootSettings();
  if (!settings || backend_.schedulerRunning()) return;
  // The dialog stores its list on OK only.
  const std::vector<RootSettings::Kept> before = settings->kept;
  view_.monitorProcesses(*settings);
  if (settings->kept != before) view_.save();
}

void ToolCommands::monitorDialogs() {
  SettingsFile* file = backend_.settingsFile();
  if (!file || backend_.schedulerRunning()) return;
  // The dialog gets the present values and hands back new ones; without a result neither the file
  // nor the disc is touched.
  if (const std::optional<monitorDialogsType> chosen = view_.monitorDialogs(file->monitorDialogs())) {
    file->setMonitorDialogs(*chosen);
    view_.save();
  }
}

void ToolCommands::activateFiles() {
  FlowModel* model = backend_.flowModel();
  if (model && !backend_.schedulerRunning()) view_.activateFiles(*model);
}

// `prefix` selects which account is read from the profile, "upload" or "upgrade". Proxy and
// time-outs from the root settings then replace those of the profile's account.
SupportFtpAccount ToolCommands::account(const QString& prefix) const {
  SupportFtpAccount account = SupportFtpAccount::fromProfile(profile_, prefix);
  // Before loading the profile's account goes without the program's proxy and time-outs.
  if (const RootSettings* settings = backend_.rootSettings()) {
    const FtpRootSettings root = ftpRootSettingsFrom(*settings, pathsOf(programFolder_), CommandLineSwitches{});
    account.proxy = ftpProxyFrom(root.proxy);
    account.timeouts = root.timeouts;
  }
  return account;
}

dialogs::CUploadFilesDlg::Setup ToolCommands::uploadSetup() const {
  const ProgramPaths paths = pathsOf(programFolder_);
  const RootSettings* settings = backend_.rootSettings();
  // Without root settings the remote folder falls back to "/", so the dialog can still be set up.
  return {account(QStringLiteral("upload")), settings ? settings->quorvanefolder : QStringLiteral("/"),
          paths.programFolder, paths.dbFilesFolder, {}};
}

UpgradeDownload::Setup ToolCommands::upgradeSetup() const {
  return {account(QStringLiteral("upgrade")), pathsOf(programFolder_).programFolder,
          QString::fromLatin1(programBuildString()),
          profile_.getString(QStringLiteral("Support"), QStringLiteral("upgradesha256file"))};
}

}  // namespace gui
