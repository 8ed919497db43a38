/*
 * Runs the Options sheet: its own page edits the Quorvane server settings, and its constructor
 * builds the other pages and adds those that the mode calls for. Leaving the page goes through
 * onKillActive, which checks the package size, stores the fields, rebuilds the HTTP session and,
 * once the user name or password has changed, asks for a CONNECT that must succeed. The flag
 * credentialsChanged_ carries that change on to onOK, which sends CONNECT again.
 */
#include "dialogs/options/COptionServerPage.h"

#include "app/CWException.h"
#include "dialogs/folders/FolderLocation.h"
#include "dialogs/options/OptionAlertPage.h"
#include "dialogs/options/OptionEditPage.h"
#include "dialogs/options/OptionFields.h"
#include "dialogs/options/OptionFailPages.h"
#include "dialogs/options/OptionFtpPages.h"
#include "dialogs/options/OptionMiscPages.h"
#include "dialogs/options/OptionTempPage.h"
#include "dialogs/options/OptionsRules.h"
#include "dialogs/options/QuorvaneConnectWait.h"
#include "dialogs/presenters/Prompts.h"
#include "model/settings/RootSettings.h"

#include <algorithm>
#include <limits>

namespace dialogs {

namespace {

using ServerPage = COptionServerPage;

// The folder goes through the server folder rule, the package size through
// its least value, both on the page.
const OptionField serverFields[] = {
    {.attribute = "hostname",
     .control = ServerPage::hostname,
     .label = "Hostname",
     .toolTip = "Your assigned Quorvane server",
     .maxLength = maxHostName},
    {"port", ServerPage::port, ControlKind::edit, "Port", "Your assigned port", Place::row, Width::number, 1, 0, 65535},
    {.attribute = "username", .control = ServerPage::username, .label = "Username", .maxLength = maxUserName},
    {.attribute = "password",
     .control = ServerPage::password,
     .kind = ControlKind::password,
     .label = "Password",
     .maxLength = maxPassword},
    {.attribute = "quorvanefolder",
     .control = ServerPage::folder,
     .label = "Folder",
     .toolTip = "Your assigned folder on server",
     .ownBinding = true},
    {"secure", ServerPage::secure, ControlKind::check, "Use secure connection (HTTPS protocol)", "Use HTTPS protocol"},
    {.attribute = "maxpackagesize",
     .control = ServerPage::maxPackageSize,
     .label = "Maximum package size (Files)",
     .toolTip = "Max packages send in one poll loop to Quorvane",
     .width = Width::number,
     .least = ServerPage::smallestPackageSize},
};

const OptionField httpTimeOutFields[] = {
    {"httpconnecttimeout", ServerPage::connectTimeout, ControlKind::edit, "Connect", "Connect timeout", Place::row,
     Width::number, 1, 0, mostUnsigned},
    {"httpsendtimeout", ServerPage::sendTimeout, ControlKind::edit, "Send",
     "Timeout value when sending data after connection has been established", Place::row, Width::number, 1, 0,
     mostUnsigned},
    {"httpreceivetimeout", ServerPage::receiveTimeout, ControlKind::edit, "Receive",
     "Timeout value when receiving data after connection has been established", Place::row, Width::number, 1, 0,
     mostUnsigned},
};

// In simple mode only the timeout heading is left out. The timeout controls themselves are still
// made, and the constructor hides them, because onInit fills them and onKillActive reads them in
// both modes.
std::vector<ControlSpec> serverControls(bool simple) {
  std::vector<ControlSpec> controls = {{0, ControlKind::group, QStringLiteral("Quorvane server settings")}};
  for (const OptionField& field : serverFields) controls.push_back(field.spec());
  if (!simple) controls.push_back({0, ControlKind::group, QStringLiteral("HTTP timeouts in seconds")});
  for (const OptionField& field : httpTimeOutFields) controls.push_back(field.spec());
  return controls;
}

}  // namespace

COptionServerPage::COptionServerPage(OptionsHost host, int startArgument)
    : CToolTipSheetPage(QStringLiteral("Options"), host.simpleMode ? pageIdServerSimple : pageIdServer,
                        serverControls(host.simpleMode)),
      host_(std::move(host)) {
  // The parameter host has been moved from by now, so the body reads host_. The base class could
  // still use host because bases are initialised before members.
  const bool simple = host_.simpleMode;
  if (simple) {
    for (const int id : {maxPackageSize, secure, connectTimeout, sendTimeout, receiveTimeout}) setShown(id, false);
  }
  // The reference returned is to the page itself, not to its slot in ownPages_, so it stays valid
  // while the vector grows.
  auto own = [this](std::unique_ptr<CToolTipPage> page) -> CToolTipPage& {
    ownPages_.push_back(std::move(page));
    return *ownPages_.back();
  };
  // The pages are given host_ and not the parameter: the Alert page, for one, keeps a reference to
  // it. host_ is declared before ownPages_ and so is destroyed after the pages.
  CToolTipPage& ftp = own(std::make_unique<COptionFtpPage>(host_));
  CToolTipPage& httpProxy = own(std::make_unique<COptionHttpProxyPage>(host_));
  CToolTipPage& ftpProxy = own(std::make_unique<COptionFtpProxyPage>(host_));
  CToolTipPage& fail = own(std::make_unique<COptionFailPage>(host_));
  CToolTipPage& temporary = own(std::make_unique<COptionTempPage>(host_));
  CToolTipPage& backup = own(std::make_unique<COptionBackupPage>(host_));
  CToolTipPage& xml = own(std::make_unique<COptionXmlPage>(host_));
  CToolTipPage& iis = own(std::make_unique<COptionIisPage>(host_));
  CToolTipPage& alert = own(std::make_unique<COptionAlertPage>(host_));
  CToolTipPage& edit = own(std::make_unique<COptionEditPage>(host_));
  CToolTipPage& misc = own(std::make_unique<COptionMiscPage>(host_));
  // The order of the addPage calls is the order of the pages, so the two advanced blocks below
  // have to stay between Fail and Miscellaneous.
  for (CToolTipPage* page : {&ftp, &httpProxy, &ftpProxy, &fail}) addPage(*page);
  if (!simple) {
    for (CToolTipPage* page : {&temporary, &backup, &xml}) addPage(*page);
    if (host_.uploadToDll) addPage(iis);
    for (CToolTipPage* page : {&alert, &edit}) addPage(*page);
  }
  addPage(misc);
  // The index counts from zero with the Server page as 0, so 2 opens HTTP Proxy, after FTP.
  if (!simple && startArgument != 0) setStartPage(2);
}

COptionServerPage::~COptionServerPage() = default;

void COptionServerPage::onInit() {
  const RootSettings& s = *host_.settings;
  showSettings(*this, s, serverFields);
  setText(folder, s.quorvanefolder);
  showSettings(*this, s, httpTimeOutFields);
}

// Returning false keeps the operator on this page. The steps are ordered: nothing typed is stored
// until the package size has passed, and CONNECT comes last because it needs the stored account
// and the rebuilt session.
bool COptionServerPage::onKillActive() {
  RootSettings& s = *host_.settings;
  const qint64 packages = fieldNumber(*this, maxPackageSize);
  // With 29 typed, the setting becomes 30 and the page stays, with no other field stored; 30
  // itself passes.
  if (packages < smallestPackageSize) {
    s.maxpackagesize = smallestPackageSize;
    host_.prompts->message(QStringLiteral("Maximum package size has been set to 30"));
    return false;
  }
  // Copied before takeSettings overwrites them, as the comparison below needs the old values.
  const QString userBefore = s.username, passwordBefore = s.password;
  takeSettings(*this, s, serverFields);
  // The flag is set but not cleared again. After a refused CONNECT the new account is already in
  // the settings and would compare as unchanged at the next attempt; the flag is what makes
  // CONNECT run again.
  if (s.username != userBefore || s.password != passwordBefore) credentialsChanged_ = true;
  for (const OptionField& field : httpTimeOutFields) takeSetting(*this, s, field);
  s.quorvanefolder = serverFolderFromText(text(folder));
  if (host_.rebuildHttpSession) host_.rebuildHttpSession();
  if (!credentialsChanged_ || !host_.sendConnect) return true;
  // A cancelled wait keeps the page without a word, as a refusal keeps it.
  const std::optional<QuorvaneConnectReport> connect = connectUnderWait(host_);
  if (connect && connect->authenticated) return true;
  // Only a report that came back and was not accepted is explained: first the server's own
  // message, if it has one, then the general one.
  if (connect) {
    if (!connect->message.isEmpty()) host_.prompts->message(connect->message);
    host_.prompts->message(QStringLiteral("Quorvane username/password was not authenticated!"));
  }
  return false;
}

// The report's message is shown but its authenticated flag is not looked at, so a refusal here
// holds nothing up.
void COptionServerPage::onOK() {
  if (!credentialsChanged_ || !host_.sendConnect) return;
  const std::optional<QuorvaneConnectReport> connect = connectUnderWait(host_);
  if (connect && !connect->message.isEmpty()) host_.prompts->message(connect->message);
}

QString COptionServerPage::getToolTipText(int controlId) const {
  const QString timeOut = optionToolTip(httpTimeOutFields, controlId);
  // The two tables share no control id, so it does not matter which is asked first; an empty text
  // from the timeouts passes the question on to the server fields.
  return timeOut.isEmpty() ? optionToolTip(serverFields, controlId) : timeOut;
}

}  // namespace dialogs
