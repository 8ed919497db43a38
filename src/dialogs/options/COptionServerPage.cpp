#include "dialogs/options/COptionServerPage.h"

#include "app/CWException.h"
#include "dialogs/Prompts.h"
#include "dialogs/folders/FolderLocation.h"
#include "dialogs/options/OptionAlertPage.h"
#include "dialogs/options/OptionEditPage.h"
#include "dialogs/options/OptionFailPages.h"
#include "dialogs/options/OptionFtpPages.h"
#include "dialogs/options/OptionMiscPages.h"
#include "dialogs/options/OptionTempPage.h"
#include "dialogs/options/OptionsRules.h"
#include "model/settings/RootSettings.h"

#include <algorithm>

namespace dialogs {

namespace {

std::vector<ControlSpec> serverControls(bool simple) {
  std::vector<ControlSpec> controls = {
      {0, ControlKind::group, QStringLiteral("Quorvane server settings")},
      {COptionServerPage::hostname, ControlKind::edit, QStringLiteral("Hostname")},
      {COptionServerPage::port, ControlKind::edit, QStringLiteral("Port"), Place::row, Width::number},
      {COptionServerPage::username, ControlKind::edit, QStringLiteral("Username")},
      {COptionServerPage::password, ControlKind::password, QStringLiteral("Password")},
      {COptionServerPage::folder, ControlKind::edit, QStringLiteral("Folder")},
      {COptionServerPage::secure, ControlKind::check, QStringLiteral("Use secure connection (HTTPS protocol)")},
      {COptionServerPage::maxPackageSize, ControlKind::edit, QStringLiteral("Maximum package size (Files)"), Place::row, Width::number}};
  if (!simple) controls.push_back({0, ControlKind::group, QStringLiteral("HTTP timeouts in seconds")});
  controls.push_back({COptionServerPage::connectTimeout, ControlKind::edit, QStringLiteral("Connect"), Place::row, Width::number});
  controls.push_back({COptionServerPage::sendTimeout, ControlKind::edit, QStringLiteral("Send"), Place::row, Width::number});
  controls.push_back({COptionServerPage::receiveTimeout, ControlKind::edit, QStringLiteral("Receive"), Place::row, Width::number});
  return controls;
}

quint32 seconds(const ControlFields& page, int id) {
  return quint32(std::clamp<qint64>(fieldNumber(page, id), 0, std::numeric_limits<quint32>::max()));
}

}  // namespace

COptionServerPage::COptionServerPage(OptionsHost host, int startArgument)
    : CToolTipSheetPage(QStringLiteral("Options"), host.simpleMode ? pageIdServerSimple : pageIdServer,
                        serverControls(host.simpleMode)),
      host_(std::move(host)) {
  const bool simple = host_.simpleMode;
  if (simple) {
    for (const int id : {maxPackageSize, secure, connectTimeout, sendTimeout, receiveTimeout}) setShown(id, false);
  }
  auto own = [this](std::unique_ptr<CToolTipPage> page) -> CToolTipPage& {
    ownPages_.push_back(std::move(page));
    return *ownPages_.back();
  };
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
  for (CToolTipPage* page : {&ftp, &httpProxy, &ftpProxy, &fail}) addPage(*page);
  if (!simple) {
    for (CToolTipPage* page : {&temporary, &backup, &xml}) addPage(*page);
    if (host_.uploadToDll) addPage(iis);
    for (CToolTipPage* page : {&alert, &edit}) addPage(*page);
  }
  addPage(misc);
  if (!simple && startArgument != 0) setStartPage(2);
}

COptionServerPage::~COptionServerPage() = default;

void COptionServerPage::onInit() {
  const RootSettings& s = *host_.settings;
  setText(hostname, s.hostname);
  setText(port, QString::number(s.port));
  setText(username, s.username);
  setText(password, s.password);
  setText(folder, s.quorvanefolder);
  setChecked(secure, s.secure);
  setText(maxPackageSize, QString::number(s.maxpackagesize));
  setText(connectTimeout, QString::number(s.httpTimeOuts.connect));
  setText(sendTimeout, QString::number(s.httpTimeOuts.send));
  setText(receiveTimeout, QString::number(s.httpTimeOuts.receive));
}

bool COptionServerPage::onKillActive() {
  RootSettings& s = *host_.settings;
  const qint64 packages = fieldNumber(*this, maxPackageSize);
  if (packages < smallestPackageSize) {
    s.maxpackagesize = smallestPackageSize;
    host_.prompts->message(QStringLiteral("Maximum package size has been set to 30"));
    return false;
  }
  s.maxpackagesize = int(std::min<qint64>(packages, std::numeric_limits<int>::max()));
  s.hostname = text(hostname).left(maxHostName);
  const QString typedUser = text(username).left(maxUserName);
  const QString typedPassword = text(password).left(maxPassword);
  if (typedUser != s.username || typedPassword != s.password) credentialsChanged_ = true;
  s.username = typedUser;
  s.password = typedPassword;
  s.port = std::uint16_t(std::clamp<qint64>(fieldNumber(*this, port), 0, 65535));
  s.httpTimeOuts.connect = seconds(*this, connectTimeout);
  s.httpTimeOuts.receive = seconds(*this, receiveTimeout);
  s.httpTimeOuts.send = seconds(*this, sendTimeout);
  s.quorvanefolder = serverFolderFromText(text(folder));
  s.secure = checked(secure);
  if (host_.rebuildHttpSession) host_.rebuildHttpSession();
  if (credentialsChanged_ && host_.sendConnect && !host_.sendConnect()) {
    host_.prompts->message(QStringLiteral("Quorvane username/password was not authenticated!"));
    return false;
  }
  return true;
}

void COptionServerPage::onOK() {
  if (credentialsChanged_ && host_.sendConnect) host_.sendConnect();
}

QString COptionServerPage::getToolTipText(int controlId) const {
  switch (controlId) {
    case folder: return QStringLiteral("Your assigned folder on server");
    case hostname: return QStringLiteral("Your assigned Quorvane server");
    case port: return QStringLiteral("Your assigned port");
    case secure: return QStringLiteral("Use HTTPS protocol");
    case maxPackageSize: return QStringLiteral("Max packages send in one poll loop to Quorvane");
    case sendTimeout: return QStringLiteral("Timeout value when sending data after connection has been established");
    case receiveTimeout:
      return QStringLiteral("Timeout value when receiving data after connection has been established");
    case connectTimeout: return QStringLiteral("Connect timeout");
    default: return {};
  }
}

}  // namespace dialogs
