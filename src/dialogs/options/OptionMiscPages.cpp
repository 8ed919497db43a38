/*
 * Ties the controls of two option pages to attributes of the settings through the tables
 * miscFields and iisFields, whose rows also supply labels and tooltips. A page builds its layout
 * from these rows in its constructor, fills the controls in onInit and writes them back in
 * onKillActive, straight into the RootSettings that OptionsHost points to. The Miscellaneous page
 * checks its numbers one by one and throws at a refused one, while the External IIS page stores
 * its rows in a single loop, which its connection test runs first. Both pages keep a reference to
 * the host, so it must outlive them.
 */
#include "dialogs/options/OptionMiscPages.h"

#include "app/CWException.h"
#include "dialogs/folders/FolderLocation.h"
#include "dialogs/messages/CWaitDlg.h"
#include "dialogs/options/OptionFields.h"
#include "dialogs/options/OptionsRules.h"
#include "dialogs/presenters/Prompts.h"
#include "model/settings/RootSettings.h"

#include <algorithm>
#include <limits>

namespace dialogs {

namespace {

// Factor for the rows that are typed in seconds and kept in milliseconds: a typed 5 stands for
// 5000.
constexpr qint64 secondMs = 1000;
// A stored 2 is the service `vandrel -installservice` installed: shown as
// such and left alone, as the list offers only the first two.
const QStringList autostartItems = {QStringLiteral("No Autostart"), QStringLiteral("Normal")};
// This is also the index right after the two entries of autostartItems. The service entry that
// onInit appends therefore lands at index 2, and the index in the combo equals the stored mode for
// all three entries.
constexpr int autostartService = 2;
const QString serviceItem = QStringLiteral("Service (installed by vandrel -installservice)");

// Rows marked ownBinding (priority, threadPerFolder, autostart) need a conversion between setting
// and control, which onInit and onKillActive do by hand; a new row of that kind needs code in
// both. The log entries row lowers its least value to the smallest int, as onKillActive handles a
// 0 there itself.
const OptionField miscFields[] = {
    {"pollinterval", COptionMiscPage::pollInterval, ControlKind::edit, "Quorvane server Poll Interval",
     "Quorvane server poll interval, the time bewteen sending and receiving packages from Quorvane", Place::row,
     Width::number, secondMs},
    {"remotepollinterval", COptionMiscPage::remotePollInterval, ControlKind::edit, "Folder poll interval in seconds",
     "Poll interval for folders", Place::row, Width::number, secondMs},
    {"mailpollinterval", COptionMiscPage::mailPollInterval, ControlKind::edit, "Fetch mail check Interval in Seconds",
     nullptr, Place::row, Width::number, secondMs},
    {"uploadthreads", COptionMiscPage::uploadThreads, ControlKind::edit, "Number of Upload threads",
     "Number of upload threads (times 3 - upload to Quorvane, upload to FTP servers & upload to network share",
     Place::row, Width::number},
    {"rememberuploads", COptionMiscPage::rememberUploads, ControlKind::edit,
     "Remember uploaded files (for activating new uploads) time in Seconds", "Time to remember each uploaded file",
     Place::row, Width::row, secondMs},
    {.attribute = "filelogentries",
     .control = COptionMiscPage::logEntries,
     .label = "Maximum number of items in failed, finished and search log window",
     .toolTip = "Number of entries in failed and finished log and maximum number in search log",
     .least = std::numeric_limits<int>::min()},
    {.attribute = "cpupriority",
     .control = COptionMiscPage::priority,
     .kind = ControlKind::combo,
     .label = "Process CPU priority",
     .toolTip = "Process priority",
     .ownBinding = true},
    {.attribute = "downloadthreadsperserver",
     .control = COptionMiscPage::threadPerFolder,
     .kind = ControlKind::check,
     .label = "1 download thread per folder (else per server)",
     .toolTip = "Download threads per server, folders on the same server share threads",
     .ownBinding = true},
    {"alternativetooltips", COptionMiscPage::alternativeTooltips, ControlKind::check, "Use alternative tooltips",
     "Poll local folders instead reacting to notification to folder change"},
    {"guilockpassword", COptionMiscPage::guiLockPassword, ControlKind::password, "GUI Lock password"},
    {"locale", COptionMiscPage::locale, ControlKind::edit, "Locale"},
    {"uploaddmp", COptionMiscPage::uploadDumps, ControlKind::check, "Upload dmp files"},
    {.attribute = "autostart", .control = COptionMiscPage::autostart, .kind = ControlKind::combo, .ownBinding = true},
};

// Finds a row by its control id, so that the layout, the loading and the storing of a control
// share one row and cannot drift apart.
const OptionField& miscField(int control) { return optionField(miscFields, control); }

constexpr qsizetype iisServerLength = 499, iisPortLength = 6;
// The External IIS page shows and stores this table as a whole. A new row is loaded and written
// without further code, but it appears on the page only when the constructor lists its spec too.
const OptionField iisFields[] = {
    {"enablesocket", COptionIisPage::enable, ControlKind::check, "Enable"},
    {.attribute = "server",
     .control = COptionIisPage::server,
     .label = "Server",
     .toolTip = "Server hosting transfer dll",
     .maxLength = iisServerLength},
    {.attribute = "serverhttpport",
     .control = COptionIisPage::httpPort,
     .label = "HTTP Port",
     .toolTip = "HTTP port used for transfer dll",
     .width = Width::number,
     .maxLength = iisPortLength},
    {.attribute = "listenport",
     .control = COptionIisPage::comPort,
     .label = "Com port",
     .toolTip = "Dll communication port",
     .width = Width::number,
     .maxLength = iisPortLength},
    {"comurl", COptionIisPage::comUrl, ControlKind::edit, "VandrelCom path"},
};

const OptionField& iisField(int control) { return optionField(iisFields, control); }

}  // namespace

// The order of the list is the order of the controls on the page, and headings carry the id 0
// because nothing looks them up. Simple mode uses the same list under another page id and hides
// controls afterwards.
COptionMiscPage::COptionMiscPage(const OptionsHost& host)
    : CToolTipPage(host.simpleMode ? pageIdMiscSimple : pageIdMisc, QStringLiteral("Miscellaneous"),
                   {{0, ControlKind::group, QStringLiteral("Miscellaneous Settings")},
                    miscField(pollInterval).spec(),
                    miscField(remotePollInterval).spec(),
                    miscField(mailPollInterval).spec(),
                    miscField(uploadThreads).spec(),
                    miscField(rememberUploads).spec(),
                    miscField(logEntries).spec(),
                    miscField(priority).spec(),
                    miscField(threadPerFolder).spec(),
                    miscField(alternativeTooltips).spec(),
                    miscField(guiLockPassword).spec(),
                    miscField(locale).spec(),
                    miscField(uploadDumps).spec(),
                    {testRemoteFolders, ControlKind::button, QStringLiteral("Test Remote Folders")},
                    {0, ControlKind::group, QStringLiteral("Autostart at log-on")},
                    miscField(autostart).spec()}),
      host_(host) {
  if (host.simpleMode) {
    // The simple layout has no alternative tooltips at all.
    for (const int id : {uploadThreads, rememberUploads, mailPollInterval, logEntries, priority, threadPerFolder,
                         alternativeTooltips, guiLockPassword, locale}) {
      // Hiding does not take a control out of use: onInit still loads the hidden fields and
      // onKillActive still checks and stores them, apart from the alternative tooltips, which it
      // skips in simple mode.
      setShown(id, false);
    }
  }
  setEnabled(testRemoteFolders, bool(host.testRemoteFolders));
}

// The table fills the plainly bound controls first, then the three with a binding of their own
// follow. The priority texts are appended to the combo's list, so that list has to be empty when
// this runs.
void COptionMiscPage::onInit() {
  const RootSettings& s = *host_.settings;
  showSettings(*this, s, miscFields);
  ControlState& priorities = control(priority);
  for (const PriorityChoice& choice : priorityChoices) priorities.items << QString::fromLatin1(choice.text);
  // The combo lists priorityChoices in table order, so an index found here can be turned back into
  // a value by indexing the same table in onKillActive.
  priorities.current = priorityIndex(s.cpupriority);
  ControlState& starts = control(autostart);
  starts.items = autostartItems;
  if (s.autostart == autostartService) starts.items << serviceItem;
  // Clamps against the list as it now stands, so the service entry must have been added before. A
  // stored 2 selects index 2 of three entries; a stored 7 finds two entries and selects 1, and a
  // stored -3 selects 0.
  starts.current = std::clamp(s.autostart, 0, int(starts.items.size()) - 1);
  setEnabled(autostart, s.autostart != autostartService);
  // The setting counts the other way round from the check box: 1 clears it and any other value
  // checks it. Leaving the page stores just 0 or 1.
  setChecked(threadPerFolder, s.downloadthreadsperserver != 1);
}

// Each value is checked before it is taken, and a refusal throws at once. Fields handled before
// the refused one are then already in the settings, while those after it keep their old values, so
// the order of the steps decides what a failed attempt has stored.
bool COptionMiscPage::onKillActive() {
  RootSettings& s = *host_.settings;
  const auto take = [&](int id) { takeSetting(*this, s, miscField(id)); };
  const qint64 poll = fieldNumber(*this, pollInterval);
  if (poll < 1 || poll > 200) throwW("New Poll Interval not accepted (must be between 1 and 200)!");
  take(pollInterval);
  // Reads at most two characters, enough to tell 9 from 10. "12" gives 12 and is refused, and text
  // that is no number gives 0 and is refused as well. The parsed number is stored directly instead
  // of through take, so the value stored is the one checked.
  const qint64 threads = text(uploadThreads).left(2).toLongLong();
  if (threads < 1 || threads > 9) throwW("New Number of Upload threads not accepted (must be between 1 and 9)!");
  miscField(uploadThreads).setting().setNumber(s, threads);
  if (fieldNumber(*this, remotePollInterval) == 0) {
    throwW("New Remote Poll Interval not accepted (must be a positive number)!");
  }
  take(remotePollInterval);
  if (fieldNumber(*this, mailPollInterval) == 0) {
    throwW("Fetch mail check Interval not accepted (must be a positive number)!");
  }
  take(mailPollInterval);
  if (fieldNumber(*this, rememberUploads) == 0) {
    throwW("New remember uploads time not accepted (must be larger than 0)!");
  }
  take(rememberUploads);
  const int chosenPriority = control(priority).current;
  // A combo without a selection has a negative index; the test above keeps it from indexing the
  // table and leaves the stored priority as it is.
  if (chosenPriority >= 0) s.cpupriority = priorityChoices[std::size_t(chosenPriority)].value;
  s.downloadthreadsperserver = checked(threadPerFolder) ? 0 : 1;
  // A 0 here is no error, unlike in the interval fields: it leaves the stored log size as it was.
  if (fieldNumber(*this, logEntries) != 0) {
    take(logEntries);
    if (s.filelogentries != host_.logEntriesAtStart) {
      throwW("Please restart Vandrel for Maximum number of items in failed and finished log window to take effect");
    }
  }
  take(guiLockPassword);
  take(locale);
  take(uploadDumps);
  if (!host_.simpleMode) take(alternativeTooltips);
  const int chosenStart = control(autostart).current;
  // With the service stored, the greyed combo stays at index 2 and this changes nothing. An
  // out-of-range mode is replaced by the entry onInit clamped it to, so a stored 7 becomes 1.
  if (chosenStart >= 0 && chosenStart != s.autostart && chosenStart != autostartService) s.autostart = chosenStart;
  // The service is `vandrel -installservice`'s: never touched from here.
  if (s.autostart != autostartService && host_.setAutostart && !host_.setAutostart(s.autostart)) {
    // The setting already holds the new mode at this point. The entry is written on each
    // successful pass through the checks above, even when the mode did not change, so a later
    // attempt to leave the page tries it again.
    throwW("The autostart entry could not be written");
  }
  return true;
}

void COptionMiscPage::onCommand(int id) {
  if (id == testRemoteFolders && host_.testRemoteFolders) host_.testRemoteFolders();
}

QString COptionMiscPage::getToolTipText(int controlId) const { return optionToolTip(miscFields, controlId); }

COptionIisPage::COptionIisPage(const OptionsHost& host)
    : CToolTipPage(pageIdIis, QStringLiteral("External IIS"),
                   {iisField(enable).spec(),
                    {0, ControlKind::group, QStringLiteral("Internet upload direct to users server options")},
                    iisField(server).spec(),
                    iisField(httpPort).spec(),
                    iisField(comPort).spec(),
                    iisField(comUrl).spec(),
                    {test, ControlKind::button, QStringLiteral("Test")}}),
      host_(host) {
  // An unset host function greys the button; onCommand tests for it again before it calls it.
  setEnabled(test, bool(host.testSocketLink));
}

void COptionIisPage::onInit() { showSettings(*this, *host_.settings, iisFields); }

// Also called by onCommand to apply the fields while the page stays open, so anything added here
// runs before each connection test too.
bool COptionIisPage::onKillActive() {
  for (const OptionField& field : iisFields) takeSetting(*this, *host_.settings, field);
  return true;
}

void COptionIisPage::onCommand(int id) {
  if (id != test || !host_.testSocketLink) return;
  // The test connects with the stored settings, not with the controls, so the typed values must be
  // written first. The wait text below reads the server and port from the settings as well.
  onKillActive();
  CWaitDlg wait(QStringLiteral("Test"),
                QStringLiteral("Connecting to %1:%2").arg(host_.settings->server, host_.settings->listenport),
                [this](const DialogWork& work) { return host_.testSocketLink(work.stopToken()); });
  // The work runs under this dialog and is handed its stop token. Without a runDialog function the
  // window is not run, and without a report no result is shown.
  if (host_.runDialog) host_.runDialog(wait);
  if (wait.report()) host_.prompts->message(QStringLiteral("Test result:\n") + *wait.report());
}

QString COptionIisPage::getToolTipText(int controlId) const {
  // The button has no row in iisFields, so its tooltip has to be answered before the table is
  // searched.
  if (controlId == test) return QStringLiteral("Applies current seetings and test them");
  return optionToolTip(iisFields, controlId);
}

}  // namespace dialogs
