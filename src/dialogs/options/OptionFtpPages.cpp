#include "dialogs/options/OptionFtpPages.h"

#include "dialogs/Prompts.h"
#include "dialogs/folders/FolderLocation.h"
#include "dialogs/options/OptionFields.h"
#include "dialogs/options/OptionsRules.h"
#include "model/flow/FolderNode.h"
#include "model/settings/RootSettings.h"

#include <algorithm>
#include <limits>

namespace dialogs {

namespace {

using namespace folderfield;

constexpr qint64 busyUnitMs = 1000, rollbackUnit = 1000;

// The account is shown from its rows and taken through the FTP folder rule
// the folder dialogs use (readFtpSettingsFromDialog).
const OptionField ftpFields[] = {
    {.attribute = "ftphostname",
     .control = hostname,
     .label = "Hostname",
     .toolTip = "Your assigned Quorvane FTP server",
     .ownBinding = true},
    {.attribute = "ftpport",
     .control = port,
     .label = "Port",
     .toolTip = "Your assigned Quorvane FTP port",
     .width = Width::number,
     .ownBinding = true},
    {.attribute = "ftpusername", .control = username, .label = "Username", .ownBinding = true},
    {.attribute = "ftppassword", .control = password, .kind = ControlKind::password, .label = "Password", .ownBinding = true},
    {.attribute = "ftpfolder",
     .control = folder,
     .label = "Folder",
     .toolTip = "Your assigned folder on FTP server",
     .ownBinding = true},
    {.attribute = "ftpbusy",
     .control = COptionFtpPage::busyTime,
     .label = "Busy Time",
     .toolTip = "Minimum time interval between sending FTP commands",
     .unit = busyUnitMs,
     .ownBinding = true},
    {.attribute = "passiveftp",
     .control = COptionFtpPage::passive,
     .kind = ControlKind::check,
     .label = "Passive Connection",
     .ownBinding = true},
};

const OptionField rollbackField{
    .attribute = "ftprollback",
    .control = COptionFtpPage::rollback,
    .label = "Kilobytes",
    .toolTip = "If an interrupted FTP transfer is resumed the last bytes transfered \u00b4should be transfered again. In "
               "kilobytes",
    .unit = rollbackUnit,
    .most = std::numeric_limits<unsigned>::max() / rollbackUnit * rollbackUnit};

std::vector<ControlSpec> ftpControls(bool simple) {
  std::vector<ControlSpec> controls = {{0, ControlKind::group, QStringLiteral("FTP settings")}};
  for (const OptionField& field : ftpFields) controls.push_back(field.spec());
  controls.push_back({COptionFtpPage::test, ControlKind::button, QStringLiteral("Test")});
  if (!simple) controls.push_back({0, ControlKind::group, QStringLiteral("FTP timeouts in seconds")});
  controls.push_back({COptionFtpPage::connectTimeout, ControlKind::edit, QStringLiteral("Connect"), Place::row, Width::number});
  controls.push_back({COptionFtpPage::sendTimeout, ControlKind::edit, QStringLiteral("Send"), Place::row, Width::number});
  controls.push_back({COptionFtpPage::receiveTimeout, ControlKind::edit, QStringLiteral("Receive"), Place::row, Width::number});
  if (!simple) controls.push_back({0, ControlKind::group, QStringLiteral("Resume rollback")});
  controls.push_back(rollbackField.spec());
  // The folder reader also reads these two; the page has neither, so they
  // stay hidden and empty (no TCP window, one download thread).
  controls.push_back({tcpWindow, ControlKind::edit, {}});
  controls.push_back({downloadThreads, ControlKind::edit, {}});
  return controls;
}

quint32 unsignedField(const ControlFields& page, int id) {
  return quint32(std::clamp<qint64>(fieldNumber(page, id), 0, std::numeric_limits<quint32>::max()));
}

int portField(const ControlFields& page, int id) { return int(std::clamp<qint64>(fieldNumber(page, id), 0, 65535)); }

// Both proxy pages: a first control, then "Requires Authentication" and the
// proxy's host and login (the same ids on both).
std::vector<ControlSpec> proxyControls(ControlSpec first) {
  return {first,
          {COptionHttpProxyPage::authentication, ControlKind::check, QStringLiteral("Requires Authentication")},
          {0, ControlKind::group, QStringLiteral("Proxy Settings")},
          {hostname, ControlKind::edit, QStringLiteral("Hostname")},
          {folderfield::port, ControlKind::edit, QStringLiteral("Port"), Place::row, Width::number},
          {username, ControlKind::edit, QStringLiteral("Username")},
          {password, ControlKind::password, QStringLiteral("Password")}};
}

void showProxyLogin(ControlFields& page, const proxyType& proxy) {
  page.setText(hostname, proxy.host);
  page.setText(username, proxy.user);
  page.setText(password, proxy.password);
  page.setText(folderfield::port, QString::number(proxy.port));
}

void readProxyLogin(const ControlFields& page, proxyType& proxy) {
  proxy.host = page.text(hostname).left(proxyType::maxTextLength);
  proxy.user = page.text(username).left(proxyType::maxTextLength);
  proxy.password = page.text(password).left(proxyType::maxTextLength);
  proxy.port = portField(page, folderfield::port);
}

}  // namespace

COptionFtpPage::COptionFtpPage(const OptionsHost& host)
    : CToolTipPage(host.simpleMode ? pageIdFtpSimple : pageIdFtp, QStringLiteral("FTP"), ftpControls(host.simpleMode)),
      host_(host) {
  setShown(tcpWindow, false);
  setShown(downloadThreads, false);
  if (host.simpleMode) {
    for (const int id : {busyTime, connectTimeout, sendTimeout, receiveTimeout, rollback}) setShown(id, false);
  }
  setEnabled(test, bool(host.testFolder));
}

void COptionFtpPage::onInit() {
  const RootSettings& s = *host_.settings;
  for (const OptionField& field : ftpFields) showSetting(*this, s, field);
  setText(connectTimeout, QString::number(s.ftpTimeOuts.connect));
  setText(sendTimeout, QString::number(s.ftpTimeOuts.send));
  setText(receiveTimeout, QString::number(s.ftpTimeOuts.receive));
  showSetting(*this, s, rollbackField);
}

bool COptionFtpPage::onKillActive() {
  FolderNode account;
  readFtpSettingsFromDialog(*this, account, true);
  RootSettings& s = *host_.settings;
  s.ftphostname = account.settings.ftphostname;
  s.ftpusername = account.settings.ftpusername;
  s.ftppassword = account.settings.ftppassword;
  s.ftpfolder = account.settings.ftpfolder;
  s.ftpport = account.settings.ftpport;
  s.passiveftp = account.settings.passiveftp;
  s.ftpbusy = account.settings.ftpbusy;
  s.ftpTimeOuts.connect = unsignedField(*this, connectTimeout);
  s.ftpTimeOuts.receive = unsignedField(*this, receiveTimeout);
  s.ftpTimeOuts.send = unsignedField(*this, sendTimeout);
  takeSetting(*this, s, rollbackField);
  return true;
}

void COptionFtpPage::onCommand(int id) {
  if (id != test || !host_.testFolder) return;
  // The values as typed; the stored account stays as it is.
  FolderNode typed;
  readFtpSettingsFromDialog(*this, typed, true);
  host_.testFolder(typed);
}

QString COptionFtpPage::getToolTipText(int controlId) const {
  switch (controlId) {
    case sendTimeout: return QStringLiteral("Timeout value when sending data after connection has been established");
    case receiveTimeout:
      return QStringLiteral("Timeout value when receiving data after connection has been established");
    case connectTimeout: return QStringLiteral("Timeout value when establishing connection");
    case rollback: return optionToolTip({&rollbackField, 1}, controlId);
    default: return optionToolTip(ftpFields, controlId);
  }
}

COptionHttpProxyPage::COptionHttpProxyPage(const OptionsHost& host)
    : CToolTipPage(pageIdHttpProxy, QStringLiteral("HTTP Proxy"),
                   proxyControls({enable, ControlKind::check, QStringLiteral("Enable")})),
      host_(host) {}

void COptionHttpProxyPage::onInit() {
  const proxyType& proxy = host_.settings->httpProxy;
  showProxyLogin(*this, proxy);
  setChecked(authentication, proxy.authentication);
  setChecked(enable, proxy.enabled);
}

bool COptionHttpProxyPage::onKillActive() {
  proxyType& proxy = host_.settings->httpProxy;
  readProxyLogin(*this, proxy);
  proxy.authentication = checked(authentication);
  proxy.enabled = checked(enable);
  // Every leaving, changed or not: the session follows the proxy.
  if (host_.rebuildHttpSession) host_.rebuildHttpSession();
  return true;
}

namespace {

std::vector<ControlSpec> ftpProxyControls() {
  std::vector<ControlSpec> controls = proxyControls({COptionFtpProxyPage::type, ControlKind::combo, QStringLiteral("Type")});
  controls.push_back({COptionFtpProxyPage::test, ControlKind::button, QStringLiteral("Test")});
  controls.push_back({COptionFtpProxyPage::testState, ControlKind::label, {}});
  return controls;
}

}  // namespace

COptionFtpProxyPage::COptionFtpProxyPage(const OptionsHost& host)
    : CToolTipPage(pageIdFtpProxy, QStringLiteral("FTP Proxy"), ftpProxyControls()), host_(host),
      test_({[this](const QString& text) { showTestState(text); },
             [this](const QString& text) { takeTestResult(text); }}) {
  setEnabled(test, bool(host.testFtpProxy));
}

void COptionFtpProxyPage::fillTypes() {
  ControlState& list = control(type);
  listWithLogin_ = checked(authentication);
  list.items = ftpProxyTypeItems(listWithLogin_);
  list.current = 0;
}

void COptionFtpProxyPage::onInit() {
  const proxyType& proxy = host_.settings->ftpProxy;
  showProxyLogin(*this, proxy);
  setChecked(authentication, proxy.ftpAuthentication == -1);
  fillTypes();
  const int index = ftpProxyTypeIndex(proxy.type);
  if (proxy.type != 0 && index < control(type).items.size()) control(type).current = index;
}

void COptionFtpProxyPage::updateRules() {
  if (checked(authentication) == listWithLogin_) return;
  fillTypes();
  requestPush();
}

void COptionFtpProxyPage::readInto(proxyType& proxy) {
  readProxyLogin(*this, proxy);
  const bool withLogin = checked(authentication);
  proxy.type = ftpProxyTypeOf(withLogin, std::max(control(type).current, 0));
  proxy.ftpAuthentication = withLogin ? -1 : 0;
}

bool COptionFtpProxyPage::onKillActive() {
  readInto(host_.settings->ftpProxy);
  return true;
}

void COptionFtpProxyPage::onCommand(int id) {
  if (id == test) startTest();
}

void COptionFtpProxyPage::startTest() {
  if (test_.running() || !host_.testFtpProxy) return;
  // The values being edited, not the stored ones.
  proxyType working = host_.settings->ftpProxy;
  readInto(working);
  setEnabled(test, false);
  test_.start([this, working](const DialogWork& work) {
    return host_.testFtpProxy(working, [&work](const QString& text) { work.progress(text); });
  });
}

void COptionFtpProxyPage::showTestState(const QString& text) {
  setText(testState, text);
  requestPush();
  refreshForm();
}

void COptionFtpProxyPage::takeTestResult(const QString& text) {
  setEnabled(test, true);
  showTestState(text);
  host_.prompts->message(text);
}

}  // namespace dialogs
