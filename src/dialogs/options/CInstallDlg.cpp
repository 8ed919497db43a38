/*
 * Shows the two Quorvane accounts from the settings and, on OK, stores them and tries them with a
 * CONNECT. The two field tables drive the controls as well as the copying to and from the
 * settings. onOK ends in one of three ways: an accepted account returns and lets the dialog close,
 * a cancelled wait returns with connectEnded_ false so that closesOnOk holds the dialog open, and
 * any other end throws.
 */
#include "dialogs/options/CInstallDlg.h"

#include "app/CWException.h"
#include "dialogs/folders/FolderLocation.h"
#include "dialogs/options/OptionFields.h"
#include "dialogs/options/OptionsRules.h"
#include "dialogs/options/QuorvaneConnectWait.h"
#include "dialogs/presenters/Prompts.h"
#include "model/settings/RootSettings.h"

#include <optional>
#include <span>
#include <vector>

namespace dialogs {

namespace {

using Install = CInstallDlg;

// The folder goes through the install folder rule. No host is built in: a
// new installation names its Quorvane server here, and, as on the Server
// page, a server off the standard port.
const OptionField serviceFields[] = {
    {.attribute = "hostname", .control = Install::hostname, .label = "Hostname", .maxLength = maxHostName},
    {.attribute = "port", .control = Install::port, .label = "Port", .width = Width::number, .most = 65535},
    {.attribute = "username", .control = Install::username, .label = "Username", .maxLength = maxUserName},
    {.attribute = "password",
     .control = Install::password,
     .kind = ControlKind::password,
     .label = "Password",
     .maxLength = maxPassword},
    {.attribute = "quorvanefolder", .control = Install::folder, .label = "Folder", .ownBinding = true},
};

const OptionField ftpAccountFields[] = {
    {.attribute = "ftpusername", .control = Install::ftpUsername, .label = "Username", .maxLength = maxUserName},
    {.attribute = "ftppassword",
     .control = Install::ftpPassword,
     .kind = ControlKind::password,
     .label = "Password",
     .maxLength = maxPassword},
};

// Built from the same tables that onInit and onOK walk, so a field added to a table gets its
// control, display and storing together. The sample flow check stands outside them: it is no
// setting and is read through samplesWanted.
std::vector<ControlSpec> installControls() {
  std::vector<ControlSpec> controls = {{0, ControlKind::group, QStringLiteral("Quorvane server settings")}};
  for (const OptionField& field : serviceFields) controls.push_back(field.spec());
  controls.push_back({0, ControlKind::group, QStringLiteral("Quorvane FTP settings")});
  for (const OptionField& field : ftpAccountFields) controls.push_back(field.spec());
  controls.push_back({Install::installSamples, ControlKind::check, QStringLiteral("Install basic sample flow")});
  return controls;
}

}  // namespace

CInstallDlg::CInstallDlg(OptionsHost host)
    : CToolTipDlg(dialogIdInstall, true, QStringLiteral("Install"), installControls()), host_(std::move(host)) {}

void CInstallDlg::onInit() {
  const RootSettings& s = *host_.settings;
  showSettings(*this, s, serviceFields);
  showSettings(*this, s, ftpAccountFields);
  // The folder is marked ownBinding in its table, so it is shown by hand here and stored by hand
  // in onOK, where installFolderFromText converts the text.
  setText(folder, s.quorvanefolder);
}

void CInstallDlg::onOK() {
  RootSettings& s = *host_.settings;
  // Stored before the check, so a second OK sends the corrected values.
  s.quorvanefolder = installFolderFromText(text(folder));
  takeSettings(*this, s, serviceFields);
  takeSettings(*this, s, ftpAccountFields);
  // This comes after the settings are stored and before the CONNECT, so the session can take up
  // the new values before they are tried.
  if (host_.rebuildHttpSession) host_.rebuildHttpSession();
  const std::optional<QuorvaneConnectReport> connect = connectUnderWait(host_);
  // A cancelled wait keeps the dialog open without a word.
  connectEnded_ = connect.has_value() || !host_.sendConnect;
  if (connect && connect->authenticated) return;
  if (connect && !connect->message.isEmpty()) host_.prompts->message(connect->message);
  // Reached when a report came back without authentication, and also when the host has no
  // sendConnect and there is no report at all.
  if (connectEnded_) throwW("Vandrel could not be authenticated, please check the information you have entered");
}

bool CInstallDlg::onCancel() { return host_.prompts->askYesNo(QStringLiteral("Exit from Vandrel?")); }

}  // namespace dialogs
