#include "dialogs/options/CInstallDlg.h"

#include "app/CWException.h"
#include "dialogs/Prompts.h"
#include "dialogs/folders/FolderLocation.h"
#include "dialogs/options/OptionsRules.h"
#include "model/settings/RootSettings.h"

namespace dialogs {

CInstallDlg::CInstallDlg(OptionsHost host)
    : CToolTipDlg(dialogIdInstall, true, QStringLiteral("Install"),
                  {{0, ControlKind::group, QStringLiteral("Quorvane server settings")},
                   {hostname, ControlKind::edit, QStringLiteral("Hostname")},
                   {username, ControlKind::edit, QStringLiteral("Username")},
                   {password, ControlKind::password, QStringLiteral("Password")},
                   {folder, ControlKind::edit, QStringLiteral("Folder")},
                   {0, ControlKind::group, QStringLiteral("Quorvane FTP settings")},
                   {ftpUsername, ControlKind::edit, QStringLiteral("Username")},
                   {ftpPassword, ControlKind::password, QStringLiteral("Password")},
                   {installSamples, ControlKind::check, QStringLiteral("Install basic sample flow")}}),
      host_(std::move(host)) {}

void CInstallDlg::onInit() {
  const RootSettings& s = *host_.settings;
  setText(hostname, s.hostname);
  setText(folder, s.quorvanefolder);
  setText(username, s.username);
  setText(password, s.password);
  setText(ftpUsername, s.ftpusername);
  setText(ftpPassword, s.ftppassword);
}

void CInstallDlg::onOK() {
  RootSettings& s = *host_.settings;
  // Stored before the check, so a second OK sends the corrected values.
  s.quorvanefolder = installFolderFromText(text(folder));
  // No host is built in: a new installation names its Quorvane server here.
  s.hostname = text(hostname).left(maxHostName);
  s.username = text(username).left(maxUserName);
  s.password = text(password).left(maxPassword);
  s.ftpusername = text(ftpUsername).left(maxUserName);
  s.ftppassword = text(ftpPassword).left(maxPassword);
  if (!host_.sendConnect || !host_.sendConnect()) {
    throwW("Vandrel could not be authenticated, please check the information you have entered");
  }
}

bool CInstallDlg::onCancel() { return host_.prompts->askYesNo(QStringLiteral("Exit from Vandrel?")); }

}  // namespace dialogs
