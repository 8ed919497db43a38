#include "dialogs/options/OptionMiscPages.h"

#include "app/CWException.h"
#include "dialogs/Prompts.h"
#include "dialogs/folders/FolderLocation.h"
#include "dialogs/options/OptionsRules.h"
#include "model/settings/RootSettings.h"

#include <algorithm>
#include <limits>

namespace dialogs {

namespace {

constexpr qint64 secondMs = 1000;
// A stored 2 is the service `vandrel -installservice` installed: shown as
// such and left alone, as the list offers only the first two.
const QStringList autostartItems = {QStringLiteral("No Autostart"), QStringLiteral("Normal")};
constexpr int autostartService = 2;
const QString serviceItem = QStringLiteral("Service (installed by vandrel -installservice)");

int milliseconds(qint64 seconds) {
  return int(std::clamp<qint64>(seconds * secondMs, 0, std::numeric_limits<int>::max()));
}

}  // namespace

COptionMiscPage::COptionMiscPage(const OptionsHost& host)
    : CToolTipPage(host.simpleMode ? pageIdMiscSimple : pageIdMisc, QStringLiteral("Miscellaneous"),
                   {{0, ControlKind::group, QStringLiteral("Miscellaneous Settings")},
                    {pollInterval, ControlKind::edit, QStringLiteral("Quorvane server Poll Interval"), Place::row, Width::number},
                    {remotePollInterval, ControlKind::edit, QStringLiteral("Folder poll interval in seconds"), Place::row, Width::number},
                    {mailPollInterval, ControlKind::edit, QStringLiteral("Fetch mail check Interval in Seconds"), Place::row, Width::number},
                    {uploadThreads, ControlKind::edit, QStringLiteral("Number of Upload threads"), Place::row, Width::number},
                    {rememberUploads, ControlKind::edit,
                     QStringLiteral("Remember uploaded files (for activating new uploads) time in Seconds")},
                    {logEntries, ControlKind::edit,
                     QStringLiteral("Maximum number of items in failed, finished and search log window")},
                    {priority, ControlKind::combo, QStringLiteral("Process CPU priority")},
                    {threadPerFolder, ControlKind::check, QStringLiteral("1 download thread per folder (else per server)")},
                    {alternativeTooltips, ControlKind::check, QStringLiteral("Use alternative tooltips")},
                    {guiLockPassword, ControlKind::password, QStringLiteral("GUI Lock password")},
                    {locale, ControlKind::edit, QStringLiteral("Locale")},
                    {uploadDumps, ControlKind::check, QStringLiteral("Upload dmp files")},
                    {testRemoteFolders, ControlKind::button, QStringLiteral("Test Remote Folders")},
                    {0, ControlKind::group, QStringLiteral("Autostart at log-on")},
                    {autostart, ControlKind::combo, {}}}),
      host_(host) {
  if (host.simpleMode) {
    // The simple layout has no alternative tooltips at all.
    for (const int id : {uploadThreads, rememberUploads, mailPollInterval, logEntries, priority, threadPerFolder,
                         alternativeTooltips, guiLockPassword, locale}) {
      setShown(id, false);
    }
  }
  setEnabled(testRemoteFolders, bool(host.testRemoteFolders));
}

void COptionMiscPage::onInit() {
  const RootSettings& s = *host_.settings;
  ControlState& priorities = control(priority);
  for (const PriorityChoice& choice : priorityChoices) priorities.items << QString::fromLatin1(choice.text);
  priorities.current = priorityIndex(s.cpupriority);
  setText(pollInterval, QString::number(unsigned(std::max(s.pollinterval, 0)) / secondMs));
  setText(remotePollInterval, QString::number(unsigned(std::max(s.remotepollinterval, 0)) / secondMs));
  setText(mailPollInterval, QString::number(unsigned(std::max(s.mailpollinterval, 0)) / secondMs));
  setText(uploadThreads, QString::number(s.uploadthreads));
  setText(rememberUploads, QString::number(unsigned(std::max(s.rememberuploads, 0)) / secondMs));
  setText(logEntries, QString::number(s.filelogentries));
  ControlState& starts = control(autostart);
  starts.items = autostartItems;
  if (s.autostart == autostartService) starts.items << serviceItem;
  starts.current = std::clamp(s.autostart, 0, int(starts.items.size()) - 1);
  setEnabled(autostart, s.autostart != autostartService);
  setChecked(threadPerFolder, s.downloadthreadsperserver != 1);
  setText(guiLockPassword, s.guilockpassword);
  setText(locale, s.locale);
  setChecked(uploadDumps, s.uploaddmp);
  setChecked(alternativeTooltips, s.alternativetooltips);
}

bool COptionMiscPage::onKillActive() {
  RootSettings& s = *host_.settings;
  const qint64 poll = fieldNumber(*this, pollInterval);
  if (poll < 1 || poll > 200) throwW("New Poll Interval not accepted (must be between 1 and 200)!");
  s.pollinterval = milliseconds(poll);
  const qint64 threads = text(uploadThreads).left(2).toLongLong();
  if (threads < 1 || threads > 9) throwW("New Number of Upload threads not accepted (must be between 1 and 9)!");
  s.uploadthreads = unsigned(threads);
  const qint64 remotePoll = fieldNumber(*this, remotePollInterval);
  if (remotePoll == 0) throwW("New Remote Poll Interval not accepted (must be a positive number)!");
  s.remotepollinterval = milliseconds(remotePoll);
  const qint64 mailPoll = fieldNumber(*this, mailPollInterval);
  if (mailPoll == 0) throwW("Fetch mail check Interval not accepted (must be a positive number)!");
  s.mailpollinterval = milliseconds(mailPoll);
  const qint64 remember = fieldNumber(*this, rememberUploads);
  if (remember == 0) throwW("New remember uploads time not accepted (must be larger than 0)!");
  s.rememberuploads = milliseconds(remember);
  const int chosenPriority = control(priority).current;
  if (chosenPriority >= 0) s.cpupriority = priorityChoices[std::size_t(chosenPriority)].value;
  s.downloadthreadsperserver = checked(threadPerFolder) ? 0 : 1;
  const qint64 entries = fieldNumber(*this, logEntries);
  if (entries != 0) {
    s.filelogentries = int(std::min<qint64>(entries, std::numeric_limits<int>::max()));
    if (s.filelogentries != host_.logEntriesAtStart) {
      throwW("Please restart Vandrel for Maximum number of items in failed and finished log window to take effect");
    }
  }
  s.guilockpassword = text(guiLockPassword);
  s.locale = text(locale);
  s.uploaddmp = checked(uploadDumps);
  if (!host_.simpleMode) s.alternativetooltips = checked(alternativeTooltips);
  const int chosenStart = control(autostart).current;
  if (chosenStart >= 0 && chosenStart != s.autostart && chosenStart != autostartService) s.autostart = chosenStart;
  // The service is `vandrel -installservice`'s: never touched from here.
  if (s.autostart != autostartService && host_.setAutostart && !host_.setAutostart(s.autostart)) {
    throwW("The autostart entry could not be written");
  }
  return true;
}

void COptionMiscPage::onCommand(int id) {
  if (id == testRemoteFolders && host_.testRemoteFolders) host_.testRemoteFolders();
}

QString COptionMiscPage::getToolTipText(int controlId) const {
  switch (controlId) {
    case pollInterval:
      return QStringLiteral(
          "Quorvane server poll interval, the time bewteen sending and receiving packages from Quorvane");
    case priority: return QStringLiteral("Process priority");
    case remotePollInterval: return QStringLiteral("Poll interval for folders");
    case uploadThreads:
      return QStringLiteral(
          "Number of upload threads (times 3 - upload to Quorvane, upload to FTP servers & upload to network share");
    case rememberUploads: return QStringLiteral("Time to remember each uploaded file");
    case logEntries:
      return QStringLiteral("Number of entries in failed and finished log and maximum number in search log");
    case threadPerFolder: return QStringLiteral("Download threads per server, folders on the same server share threads");
    case alternativeTooltips:
      return QStringLiteral("Poll local folders instead reacting to notification to folder change");
    default: return {};
  }
}

COptionIisPage::COptionIisPage(const OptionsHost& host)
    : CToolTipPage(pageIdIis, QStringLiteral("External IIS"),
                   {{enable, ControlKind::check, QStringLiteral("Enable")},
                    {0, ControlKind::group, QStringLiteral("Internet upload direct to users server options")},
                    {server, ControlKind::edit, QStringLiteral("Server")},
                    {httpPort, ControlKind::edit, QStringLiteral("HTTP Port"), Place::row, Width::number},
                    {comPort, ControlKind::edit, QStringLiteral("Com port"), Place::row, Width::number},
                    {comUrl, ControlKind::edit, QStringLiteral("VandrelCom path")},
                    {test, ControlKind::button, QStringLiteral("Test")}}),
      host_(host) {
  setEnabled(test, bool(host.testSocketLink));
}

void COptionIisPage::onInit() {
  const RootSettings& s = *host_.settings;
  setChecked(enable, s.enablesocket);
  setText(server, s.server);
  setText(httpPort, s.serverhttpport);
  setText(comPort, s.listenport);
  setText(comUrl, s.comurl);
}

bool COptionIisPage::onKillActive() {
  RootSettings& s = *host_.settings;
  constexpr qsizetype serverField = 499, portField = 6;
  s.enablesocket = checked(enable);
  s.server = text(server).left(serverField);
  s.comurl = text(comUrl);
  s.serverhttpport = text(httpPort).left(portField);
  s.listenport = text(comPort).left(portField);
  return true;
}

void COptionIisPage::onCommand(int id) {
  if (id != test || !host_.testSocketLink) return;
  onKillActive();
  host_.prompts->message(QStringLiteral("Test result:\n") + host_.testSocketLink());
}

QString COptionIisPage::getToolTipText(int controlId) const {
  switch (controlId) {
    case test: return QStringLiteral("Applies current seetings and test them");
    case comPort: return QStringLiteral("Dll communication port");
    case server: return QStringLiteral("Server hosting transfer dll");
    case httpPort: return QStringLiteral("HTTP port used for transfer dll");
    default: return {};
  }
}

}  // namespace dialogs
