/*
 * Builds the FTP, HTTP proxy and FTP proxy pages from tables of fields and moves their values to
 * and from the root settings. The FTP account takes a detour on its way back: it is read into a
 * scratch FolderNode by the folder dialogs' reader and copied from there. The two proxy pages
 * share one table template and one control layout. Both FTP pages can test what is typed without
 * storing it; the proxy test runs on a worker that reports back into the page.
 */
#include "dialogs/options/OptionFtpPages.h"

#include "dialogs/folders/FolderLocation.h"
#include "dialogs/options/OptionFields.h"
#include "dialogs/options/OptionsRules.h"
#include "dialogs/presenters/Prompts.h"
#include "model/flow/FolderNode.h"
#include "model/settings/RootSettings.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>

namespace dialogs {

namespace {

using namespace folderfield;

// Busy time is shown in seconds and stored in milliseconds. The rollback is typed in kilobytes of
// 1000, so 5 is stored as 5000.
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

// The upper limit is the largest multiple of 1000 an unsigned int holds, 4,294,967,000. Typing
// 5,000,000 is cut to it and shows as 4,294,967, which is stored as the same value again.
const OptionField rollbackField{
    .attribute = "ftprollback",
    .control = COptionFtpPage::rollback,
    .label = "Kilobytes",
    .toolTip = "If an interrupted FTP transfer is resumed the last bytes transfered \u00b4should be transfered again. In "
               "kilobytes",
    .unit = rollbackUnit,
    .most = std::numeric_limits<unsigned>::max() / rollbackUnit * rollbackUnit};

// The limit is given in full because the default would stop at the largest int: 3,000,000,000 is
// kept here.
const OptionField ftpTimeOutFields[] = {
    {"ftpconnecttimeout", COptionFtpPage::connectTimeout, ControlKind::edit, "Connect",
     "Timeout value when establishing connection", Place::row, Width::number, 1, 0, mostUnsigned},
    {"ftpsendtimeout", COptionFtpPage::sendTimeout, ControlKind::edit, "Send",
     "Timeout value when sending data after connection has been established", Place::row, Width::number, 1, 0,
     mostUnsigned},
    {"ftpreceivetimeout", COptionFtpPage::receiveTimeout, ControlKind::edit, "Receive",
     "Timeout value when receiving data after connection has been established", Place::row, Width::number, 1, 0,
     mostUnsigned},
};

// Simple mode drops the two lower headings but keeps their fields, since onInit and onKillActive
// use them in both modes; the constructor hides them.
std::vector<ControlSpec> ftpControls(bool simple) {
  std::vector<ControlSpec> controls = {{0, ControlKind::group, QStringLiteral("FTP settings")}};
  for (const OptionField& field : ftpFields) controls.push_back(field.spec());
  controls.push_back({COptionFtpPage::test, ControlKind::button, QStringLiteral("Test")});
  if (!simple) controls.push_back({0, ControlKind::group, QStringLiteral("FTP timeouts in seconds")});
  for (const OptionField& field : ftpTimeOutFields) controls.push_back(field.spec());
  if (!simple) controls.push_back({0, ControlKind::group, QStringLiteral("Resume rollback")});
  controls.push_back(rollbackField.spec());
  // The folder reader also reads these two; the page has neither, so they
  // stay hidden and empty (no TCP window, one download thread).
  controls.push_back({tcpWindow, ControlKind::edit, {}});
  controls.push_back({downloadThreads, ControlKind::edit, {}});
  return controls;
}

// Both proxy pages: a first control, then "Requires Authentication" and the
// proxy's host and login (the same ids on both), each bound to its proxy's row.
template <typename Page>
constexpr std::array<OptionField, 6> proxyFields(OptionField first, const char* authentication, const char* host,
                                                 const char* port, const char* user, const char* password) {
  using P = proxyType;
  // The order is relied on by proxyControls: the page's own control, the authentication check,
  // then host and login. The texts are cut to the proxy's length limit, and a port of 70000 is
  // stored as 65535.
  return {first,
          {.attribute = authentication,
           .control = Page::authentication,
           .kind = ControlKind::check,
           .label = "Requires Authentication"},
          {.attribute = host, .control = hostname, .label = "Hostname", .maxLength = P::maxTextLength},
          {.attribute = port, .control = folderfield::port, .label = "Port", .width = Width::number, .most = 65535},
          {.attribute = user, .control = username, .label = "Username", .maxLength = P::maxTextLength},
          {.attribute = password,
           .control = folderfield::password,
           .kind = ControlKind::password,
           .label = "Password",
           .maxLength = P::maxTextLength}};
}

// The enabling check has no binding of its own, so showSettings and takeSettings handle this whole
// table.
const auto httpProxyFields = proxyFields<COptionHttpProxyPage>(
    {.attribute = "httpproxyenable", .control = COptionHttpProxyPage::enable, .kind = ControlKind::check,
     .label = "Enable"},
    "httpproxyauthentication", "httpproxyhost", "httpproxyport", "httpproxyuser", "httpproxypassword");

// The type is listed by the authentication chosen: the page binds it.
const auto ftpProxyFields = proxyFields<COptionFtpProxyPage>(
    {.attribute = "ftpproxytype", .control = COptionFtpProxyPage::type, .kind = ControlKind::combo, .label = "Type",
     .ownBinding = true},
    "ftpproxyauthentication", "ftpproxyhost", "ftpproxyport", "ftpproxyuser", "ftpproxypassword");

// The first control, "Requires Authentication", then the proxy's host and login.
std::vector<ControlSpec> proxyControls(std::span<const OptionField> fields) {
  // Takes the first two fields by position and puts the heading after them, so a table passed here
  // needs at least two rows.
  std::vector<ControlSpec> controls = {fields[0].spec(), fields[1].spec(),
                                       {0, ControlKind::group, QStringLiteral("Proxy Settings")}};
  for (const OptionField& field : fields.subspan(2)) controls.push_back(field.spec());
  return controls;
}

}  // namespace

COptionFtpPage::COptionFtpPage(const OptionsHost& host)
    : CToolTipPage(host.simpleMode ? pageIdFtpSimple : pageIdFtp, QStringLiteral("FTP"), ftpControls(host.simpleMode)),
      host_(host) {
  // The two extra edits exist for the folder reader alone and are hidden in both modes.
  setShown(tcpWindow, false);
  setShown(downloadThreads, false);
  if (host.simpleMode) {
    for (const int id : {busyTime, connectTimeout, sendTimeout, receiveTimeout, rollback}) setShown(id, false);
  }
  setEnabled(test, bool(host.testFolder));
}

void COptionFtpPage::onInit() {
  const RootSettings& s = *host_.settings;
  // Shown one by one because these rows have their own binding, and showSettings would skip them.
  for (const OptionField& field : ftpFields) showSetting(*this, s, field);
  showSettings(*this, s, ftpTimeOutFields);
  showSetting(*this, s, rollbackField);
}

// The account is read as a whole before the first root setting is written. Seven values are copied
// from the scratch node; the TCP window and download threads, which the reader also looks at, stay
// behind in it.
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
  // These fields and the rollback are no part of the account and go straight from control to
  // setting.
  takeSettings(*this, s, ftpTimeOutFields);
  takeSetting(*this, s, rollbackField);
  return true;
}

void COptionFtpPage::onCommand(int id) {
  if (id != test || !host_.testFolder) return;
  // The values as typed; the stored account stays as it is.
  FolderNode typed;
  // Uses the same reader and arguments as onKillActive, so the test sees the account as leaving
  // the page would read it.
  readFtpSettingsFromDialog(*this, typed, true);
  host_.testFolder(typed);
}

QString COptionFtpPage::getToolTipText(int controlId) const {
  if (controlId == rollback) return optionToolTip({&rollbackField, 1}, controlId);
  const QString timeOut = optionToolTip(ftpTimeOutFields, controlId);
  // An empty answer means the control is no time-out field, so the account fields are tried next.
  return timeOut.isEmpty() ? optionToolTip(ftpFields, controlId) : timeOut;
}

COptionHttpProxyPage::COptionHttpProxyPage(const OptionsHost& host)
    : CToolTipPage(pageIdHttpProxy, QStringLiteral("HTTP Proxy"), proxyControls(httpProxyFields)), host_(host) {}

void COptionHttpProxyPage::onInit() { showSettings(*this, *host_.settings, httpProxyFields); }

bool COptionHttpProxyPage::onKillActive() {
  takeSettings(*this, *host_.settings, httpProxyFields);
  // Every leaving, changed or not: the session follows the proxy.
  if (host_.rebuildHttpSession) host_.rebuildHttpSession();
  return true;
}

namespace {

std::vector<ControlSpec> ftpProxyControls() {
  std::vector<ControlSpec> controls = proxyControls(ftpProxyFields);
  controls.push_back({COptionFtpProxyPage::test, ControlKind::button, QStringLiteral("Test")});
  controls.push_back({COptionFtpProxyPage::testState, ControlKind::label, {}});
  return controls;
}

}  // namespace

// The worker gets two callbacks: one for progress texts, one for the final text, which also ends
// the test on the page.
COptionFtpProxyPage::COptionFtpProxyPage(const OptionsHost& host)
    : CToolTipPage(pageIdFtpProxy, QStringLiteral("FTP Proxy"), ftpProxyControls()), host_(host),
      test_({[this](const QString& text) { showTestState(text); },
             [this](const QString& text) { takeTestResult(text); }}) {
  setEnabled(test, bool(host.testFtpProxy));
}

// The choices depend on the authentication check, and listWithLogin_ remembers which list is in
// place. Refilling puts the selection back to the first entry, as an index into one list says
// nothing about the other.
void COptionFtpProxyPage::fillTypes() {
  ControlState& list = control(type);
  listWithLogin_ = checked(authentication);
  list.items = ftpProxyTypeItems(listWithLogin_);
  list.current = 0;
}

void COptionFtpProxyPage::onInit() {
  const proxyType& proxy = host_.settings->ftpProxy;
  // Must come before fillTypes, which reads the authentication check set here.
  showSettings(*this, *host_.settings, ftpProxyFields);
  fillTypes();
  const int index = ftpProxyTypeIndex(proxy.type);
  // Type 0, or an index past the end of the list, leaves the first entry that fillTypes selected.
  if (proxy.type != 0 && index < control(type).items.size()) control(type).current = index;
}

void COptionFtpProxyPage::updateRules() {
  // Refills only when the check differs from the list in place; doing it regardless would throw
  // away the selected type.
  if (checked(authentication) == listWithLogin_) return;
  fillTypes();
  requestPush();
}

// Takes the settings to fill as an argument so that leaving the page and testing share it: one
// passes the stored settings, the other a copy.
void COptionFtpProxyPage::readInto(RootSettings& settings) {
  takeSettings(*this, settings, ftpProxyFields);
  // The index means a type only together with the authentication check that chose the list. A
  // negative index, with nothing selected, counts as the first entry.
  settings.ftpProxy.type = ftpProxyTypeOf(checked(authentication), std::max(control(type).current, 0));
}

bool COptionFtpProxyPage::onKillActive() {
  readInto(*host_.settings);
  return true;
}

void COptionFtpProxyPage::onCommand(int id) {
  if (id == test) startTest();
}

void COptionFtpProxyPage::startTest() {
  // One test at a time: a second start while the worker is running is ignored.
  if (test_.running() || !host_.testFtpProxy) return;
  // The values being edited, not the stored ones.
  RootSettings typed = *host_.settings;
  readInto(typed);
  // The work gets its own copy of the proxy, so edits made during the test don't reach it.
  const proxyType working = typed.ftpProxy;
  // Stays disabled until takeTestResult enables it again.
  setEnabled(test, false);
  test_.start([this, working](const DialogWork& work) {
    // Progress goes through the worker, which hands it to showTestState, and the returned text
    // ends up in takeTestResult.
    return host_.testFtpProxy(working, [&work](const QString& text) { work.progress(text); });
  });
}

// Serves both progress and result, so the label ends up holding the last text of the test.
void COptionFtpProxyPage::showTestState(const QString& text) {
  setText(testState, text);
  requestPush();
  refreshForm();
}

void COptionFtpProxyPage::takeTestResult(const QString& text) {
  // The button and the label are brought up to date before the message is shown, so the page
  // behind it already has the result.
  setEnabled(test, true);
  showTestState(text);
  host_.prompts->message(text);
}

}  // namespace dialogs
