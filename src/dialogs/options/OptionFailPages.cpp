/*
 * Ties root settings to the controls of three Options pages and takes them back when a page is
 * left. Tables of OptionField name the setting behind a control; onInit and onKillActive walk
 * these tables, while the constructors list the same rows as controls. The days to keep item codes
 * are the exception, held by the flow model. Leaving the backup page does more: it can refuse an
 * empty folder, tells the host of a changed backup and may then check the waiting files. That
 * check runs under a wait window, asks before deleting, and reports last.
 */
#include "dialogs/options/OptionFailPages.h"

#include "app/CWException.h"
#include "dialogs/messages/CWaitDlg.h"
#include "dialogs/options/CFailFoldersDlg.h"
#include "dialogs/options/OptionFields.h"
#include "dialogs/folders/FolderLocation.h"
#include "dialogs/presenters/Prompts.h"
#include "model/flow/FlowModel.h"
#include "model/settings/RootSettings.h"
#include "app/Logs.h"

#include <algorithm>
#include <limits>

namespace dialogs {

namespace {

// retrytime is stored in milliseconds but typed in minutes: 15 becomes 900,000. The field's
// default upper limit is the largest int, so 40,000 typed is capped there and shows as 35,791
// afterwards.
constexpr qint64 minuteMs = 60'000;

// Narrows without wrapping: -3 gives 0 and 5,000,000,000 gives 2,147,483,647.
int storedInt(qint64 value) { return int(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max())); }

QString withTrailingSeparator(QString folder) {
  // An empty folder stays empty, as a lone slash would turn "none chosen" into a path. "D:/fail"
  // becomes "D:/fail/", which a second call leaves alone.
  if (!folder.isEmpty() && !folder.endsWith(u'/')) folder += u'/';
  return folder;
}

// The stored numbers are kept within 0 and the largest int. The clean-up
// sizes are stored as shown, in megabytes, as the engine and the folders'
// Clean Up page read them.
const OptionField failFields[] = {
    {"minretries", COptionFailPage::minRetries, ControlKind::edit, "Minimum retries",
     "Minimum number of retries before a file is moved to fail", Place::row, Width::number},
    {"retrytime", COptionFailPage::retryTime, ControlKind::edit, "Maximum time between retries in minutes",
     "Wait this long before activating a file i retry queue again", Place::row, Width::number, minuteMs},
    {"failtime", COptionFailPage::failTime, ControlKind::edit, "Minimum time before fail in minutes",
     "Minimum time a file must be en retry queue before it can be moved to fail folder", Place::row, Width::number},
    {"defaultfailfolder", COptionFailPage::defaultFailFolder, ControlKind::edit, "Default fail folder", nullptr,
     Place::row, Width::path},
    {"failmaxsize", COptionFailPage::failMaxSize, ControlKind::edit, "Max size (MB, 0 means no limit)",
     "Delete oldest files in fail folder if total size of folder is bigger than this", Place::row, Width::number},
    {"failmaxage", COptionFailPage::failMaxAge, ControlKind::edit, "Max age (days, 0 means no limit)",
     "Delete files in fail folder older than this", Place::row, Width::number},
    {"backupmaxsize", COptionFailPage::backupMaxSize, ControlKind::edit, "Max size (MB, 0 means no limit)", nullptr,
     Place::row, Width::number},
    {"backupmaxage", COptionFailPage::backupMaxAge, ControlKind::edit, "Max age (days, 0 means no limit)", nullptr,
     Place::row, Width::number},
    {"discaccesstime", COptionFailPage::discAccessTime, ControlKind::edit, "Disc access latency time in ms",
     "Only use if you are instructed to do", Place::row, Width::number},
    {"failingui", COptionFailPage::failInGui, ControlKind::check, "Show fail folder graphically in flow"},
};

// Throws when failFields has no row for the control, so a forgotten row shows up as soon as the
// page is constructed.
const OptionField& failField(int control) { return optionField(failFields, control); }

// The folder shows "choose folder" while it is empty: bound on the page.
const OptionField backupFields[] = {
    {"enablebackup", COptionBackupPage::enable, ControlKind::check, "Enable"},
    {.attribute = "backupfolder",
     .control = COptionBackupPage::folder,
     .kind = ControlKind::label,
     .label = "choose folder",
     .width = Width::path,
     .ownBinding = true},
    {.attribute = "backupwaitfiles",
     .control = COptionBackupPage::copyWaitFiles,
     .kind = ControlKind::check,
     .label = "Copy files waiting for statuscode"},
};

const OptionField& backupField(int control) { return optionField(backupFields, control); }

// Kept outside a table because the other value on its page, the days to keep, is no root setting.
const OptionField itemCodeUniqueField{
    "itemcodeunique", COptionXmlPage::itemCodeUnique, ControlKind::check, "Itemcode unique",
    "If on and an itemcode is allready in database existing entry is deleted - thus ensuring that only one "
    "projectcode is stored with an itemcode"};

}  // namespace

// Both modes build the same controls in the same order; the mode picks the page id and what is
// hidden.
COptionFailPage::COptionFailPage(const OptionsHost& host)
    : CToolTipPage(host.simpleMode ? pageIdFailSimple : pageIdFail, QStringLiteral("Fail"),
                   {failField(minRetries).spec(),
                    failField(retryTime).spec(),
                    failField(failTime).spec(),
                    failField(defaultFailFolder).spec(),
                    {browse, ControlKind::button, QStringLiteral("Browse")},
                    {listFailFolders, ControlKind::button, QStringLiteral("List of all fail folders")},
                    {0, ControlKind::group, QStringLiteral("Fail cleanup")},
                    failField(failMaxSize).spec(),
                    failField(failMaxAge).spec(),
                    {0, ControlKind::group, QStringLiteral("Backup folders cleanup")},
                    failField(backupMaxSize).spec(),
                    failField(backupMaxAge).spec(),
                    {0, ControlKind::group, QStringLiteral("Disc wait time")},
                    failField(discAccessTime).spec(),
                    failField(failInGui).spec()}),
      host_(host) {
  // The list needs the flow model to read and runDialog to open it; onCommand tests the same pair
  // again before using them.
  setEnabled(listFailFolders, host.model && host.runDialog);
  if (host.simpleMode) {
    // Hidden, not left out: onInit still fills these controls and onKillActive still reads them,
    // so their settings are carried through simple mode. Without the controls the walk over
    // failFields would have nothing to read.
    for (const int id : {failMaxSize, failMaxAge, backupMaxSize, backupMaxAge, discAccessTime, failInGui}) {
      setShown(id, false);
    }
  }
}

void COptionFailPage::onInit() { showSettings(*this, *host_.settings, failFields); }

bool COptionFailPage::onKillActive() {
  RootSettings& s = *host_.settings;
  for (const OptionField& field : failFields) takeSetting(*this, s, field);
  // Done after the loop, which has just stored the folder as typed. A path typed by hand thus ends
  // like one picked with Browse.
  s.defaultfailfolder = withTrailingSeparator(s.defaultfailfolder);
  return true;
}

void COptionFailPage::onCommand(int id) {
  if (id == listFailFolders && host_.model && host_.runDialog) {
    CFailFoldersDlg folders(*host_.model, *host_.prompts, host_.runDialog);
    host_.runDialog(folders);
    return;
  }
  if (id != browse) return;
  // Without a chosen folder the field keeps its text. A chosen one goes into the control; the
  // setting follows when the page is left.
  if (const auto chosen = host_.prompts->chooseFolder(QStringLiteral("Default fail folder"), text(defaultFailFolder))) {
    setText(defaultFailFolder, withTrailingSeparator(*chosen));
    requestPush();
  }
}

QString COptionFailPage::getToolTipText(int controlId) const { return optionToolTip(failFields, controlId); }

COptionXmlPage::COptionXmlPage(const OptionsHost& host)
    : CToolTipPage(pageIdXml, QStringLiteral("XML"),
                   {{0, ControlKind::group, QStringLiteral("Global XML Settings")},
                    {daysToKeep, ControlKind::edit,
                     QStringLiteral("Days to store itemcodes (XML2Quorvane Store Itemcode option)"), Place::row, Width::number},
                    itemCodeUniqueField.spec()}),
      host_(host) {}

void COptionXmlPage::onInit() {
  // Without a model the default is shown, and onKillActive then drops whatever is typed, as there
  // is no list to hold it.
  const int days = host_.model ? host_.model->itemCodeList().daysToKeep.load() : storedItemCodesType::defaultDaysToKeep;
  setText(daysToKeep, QString::number(days));
  showSetting(*this, *host_.settings, itemCodeUniqueField);
}

bool COptionXmlPage::onKillActive() {
  // Kept within 0 and the largest int by storedInt; 0 has a meaning of its own here, given in the
  // tooltip.
  if (host_.model) host_.model->itemCodeList().daysToKeep = storedInt(fieldNumber(*this, daysToKeep));
  takeSetting(*this, *host_.settings, itemCodeUniqueField);
  return true;
}

QString COptionXmlPage::getToolTipText(int controlId) const {
  // This control has no OptionField row, so its tooltip can't come from a table lookup.
  if (controlId == daysToKeep) {
    return QStringLiteral(
        "Store item codes collected in XML to Quorvane action for this time. Zero means that an itemcode is not "
        "deleted as long as its project still exists");
  }
  return optionToolTip({&itemCodeUniqueField, 1}, controlId);
}

COptionBackupPage::COptionBackupPage(const OptionsHost& host)
    : CToolTipPage(pageIdBackup, QStringLiteral("Backup"),
                   {backupField(enable).spec(),
                    backupField(folder).spec(),
                    {browse, ControlKind::button, QStringLiteral("Browse")},
                    backupField(copyWaitFiles).spec(),
                    {check, ControlKind::button, QStringLiteral("Check files waiting for statuscode")}}),
      host_(host) {
  // Follows checkBackup alone; runCheck also needs runDialog and returns quietly without it.
  setEnabled(check, bool(host.checkBackup));
}

void COptionBackupPage::onInit() {
  const RootSettings& s = *host_.settings;
  showSettings(*this, s, backupFields);
  // Nothing chosen: the field shows "choose folder" greyed.
  setText(folder, s.backupfolder);
}

void COptionBackupPage::onCommand(int id) {
  if (id == check) {
    runCheck();
  } else if (id == browse) {
    // The chooser is given the stored folder, not the one in the label, which may hold a newer
    // choice until the page is left.
    if (const auto chosen = host_.prompts->chooseFolder(QStringLiteral("Backup folder"), host_.settings->backupfolder)) {
      setText(folder, *chosen);
      requestPush();
    }
  }
}

namespace {

// Builds the closing message of runCheck. Empty means there is nothing to tell, and runCheck then
// shows no message. With 3 files lacking a backup and no errors, the text is the queue line with 3
// followed by the check's own report.
QString backupReport(const waitFilesType::BackupCheck& check) {
  if (check.report.isEmpty() && check.withoutBackup == 0) return {};
  QString text = QStringLiteral("%1 files are in backup queue (ie. files waiting for statuscode not yet backed up) \n")
                     .arg(check.withoutBackup);
  if (check.errors > 0) {
    text += QStringLiteral("%1 errors first errors (all errors are in Vandrel.log):\n").arg(check.errors);
  }
  return text + check.report;
}

}  // namespace

// Runs in up to three steps: the check under a wait window, a question about stray files with
// their deletion under a second window, and the report. It is reached from the Check button and
// from onKillActive, after the settings have been taken.
void COptionBackupPage::runCheck() {
  if (!host_.checkBackup || !host_.runDialog) return;
  const QString caption = QStringLiteral("Check files waiting for statuscode");
  // Written by the work before it reports; read only after the window
  // closed on that report, which the worker's delivery orders after it.
  std::optional<waitFilesType::BackupCheck> found;
  // The copy flag is captured by value when the window is made, so the work doesn't read the
  // settings. The found result is captured by reference and must outlive the window. The empty
  // string returned still counts as a report; the real result travels in found.
  CWaitDlg checking(caption, QStringLiteral("Checking the files waiting for statuscode and their backup copies"),
                    [this, &found, copies = host_.settings->backupwaitfiles](const DialogWork& work) {
                      found = host_.checkBackup(copies, work.stopToken());
                      return QString();
                    });
  host_.runDialog(checking);
  // Without a report the work didn't finish and found may hold nothing, so this test must stay
  // ahead of every use of it.
  if (!checking.report()) return;
  std::vector<QString> strays;
  // Nothing is deleted unless the user agrees; on a no, strays stays empty and the steps below go
  // on without a deletion.
  if (!found->strays.empty() &&
      host_.prompts->askYesNo(QStringLiteral("Delete %1 files from backup folder that are not in Vandrels list with "
                                             "files waiting for statuscode?")
                                  .arg(found->strays.size()))) {
    strays = found->strays;
  }
  // The host is called to finish even when there is nothing to delete, so an empty list must
  // remain a valid call. That case needs no wait window.
  if (host_.finishBackupCheck) {
    if (strays.empty()) {
      host_.finishBackupCheck({}, {});
    } else {
      CWaitDlg deleting(caption, QStringLiteral("Deleting %1 files from the backup folder").arg(strays.size()),
                        [this, &strays](const DialogWork& work) {
                          host_.finishBackupCheck(strays, work.stopToken());
                          return QString();
                        });
      host_.runDialog(deleting);
      // A deletion that ends without a report also ends the run, and the closing message is left
      // out.
      if (!deleting.report()) return;
    }
  }
  const QString report = backupReport(*found);
  if (!report.isEmpty()) host_.prompts->message(report);
}

// Order matters: the old values are saved, the folder is validated, the new values are written,
// and then old and new are compared to decide whether the host hears of it.
bool COptionBackupPage::onKillActive() {
  RootSettings& s = *host_.settings;
  const QString before = s.backupfolder;
  const bool on = checked(enable);
  // The label's placeholder is text like any other when read back, so it has to be turned into "no
  // folder" here or it would be stored as a path.
  QString typed = text(folder) == QStringLiteral("choose folder") ? QString() : text(folder);
  // Raised before any setting is written, so a refused page leaves the stored settings as they
  // were. With backup off an empty folder is accepted.
  if (typed.isEmpty() && on) throwCode(browse, "Please select a backup folder");
  s.backupfolder = withTrailingSeparator(typed);
  // Both flags must be read before takeSettings overwrites them.
  const bool waitFilesBefore = s.backupwaitfiles;
  const bool enabledBefore = s.enablebackup;
  // Skips the folder, which has its own binding and was stored above.
  takeSettings(*this, s, backupFields);
  // Counts as changed when backup was off before, or the folder or the copy flag differs.
  // "D:/Copy/" stored and "d:/copy" in the label compare equal, since the slash is added first and
  // case is ignored. Switching backup off doesn't enter here.
  if (on && !(enabledBefore && before.compare(s.backupfolder, Qt::CaseInsensitive) == 0 &&
              waitFilesBefore == s.backupwaitfiles)) {
    debugLog("COptionBackupPage::OnKillActive backup changed");
    // The engine takes the new folder first, so the check looks at it.
    if (host_.backupChanged) host_.backupChanged();
    // On leaving, the check runs only when waiting files are to be copied; the button runs it with
    // either value.
    if (s.backupwaitfiles) runCheck();
  }
  return true;
}

}  // namespace dialogs
