#include "dialogs/options/CInstallDlg.h"

#include "app/CWException.h"
#include "dialogs/Prompts.h"
#include "dialogs/folders/FolderLocation.h"
#include "dialogs/options/OptionsRules.h"
#include "dialogs/options/QuorvaneConnectWait.h"
#include "model/settings/RootSettings.h"

#include <algorithm>

namespace dialogs {

CInstallDlg::CInstallDlg(OptionsHost host)
    : CToolTipDlg(dialogIdInstall, true, QStringLiteral("Install"),
                  {{0, ControlKind::group, QStringLiteral("Quorvane server settings")},
                   {hostname, ControlKind::edit, QStringLiteral("Hostname")},
                   {port, ControlKind::edit, QStringLiteral("Port"), Place::row, Width::number},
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
  setText(port, QString::number(s.port));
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
  // As on the Server page: a server off the standard port is named here too.
  s.port = std::uint16_t(std::clamp<qint64>(fieldNumber(*this, port), 0, 65535));
  s.username = text(username).left(maxUserName);
  s.password = text(password).left(maxPassword);
  s.ftpusername = text(ftpUsername).left(maxUserName);
  s.ftppassword = text(ftpPassword).left(maxPassword);
  if (host_.rebuildHttpSession) host_.rebuildHttpSession();
  const std::optional<QuorvaneConnectReport> connect = connectUnderWait(host_);
  // A cancelled wait keeps the dialog open without a word.
  connectEnded_ = connect.has_value() || !host_.sendConnect;
  if (connect && connect->authenticated) return;
  if (connect && !connect->message.isEmpty()) host_.prompts->message(connect->message);
  if (connectEnded_) throwW("Vandrel could not be authenticated, please check the information you have entered");
}

bool CInstallDlg::onCancel() { return host_.prompts->askYesNo(QStringLiteral("Exit from Vandrel?")); }

}  // namespace dialogs
