#include "dialogs/options/OptionFailPages.h"

#include "app/CWException.h"
#include "dialogs/Prompts.h"
#include "dialogs/options/CFailFoldersDlg.h"
#include "dialogs/folders/FolderLocation.h"
#include "model/flow/FlowModel.h"
#include "model/settings/RootSettings.h"
#include "app/Logs.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace dialogs {

namespace {

constexpr qint64 millionBytes = 1'000'000;
constexpr qint64 minuteMs = 60'000;

int storedInt(qint64 value) { return int(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max())); }

QString withTrailingSeparator(QString folder) {
  if (!folder.isEmpty() && !folder.endsWith(u'/')) folder += u'/';
  return folder;
}

}  // namespace

COptionFailPage::COptionFailPage(const OptionsHost& host)
    : CToolTipPage(host.simpleMode ? pageIdFailSimple : pageIdFail, QStringLiteral("Fail"),
                   {{minRetries, ControlKind::edit, QStringLiteral("Minimum retries"), Place::row, Width::number},
                    {retryTime, ControlKind::edit, QStringLiteral("Maximum time between retries in minutes"), Place::row, Width::number},
                    {failTime, ControlKind::edit, QStringLiteral("Minimum time before fail in minutes"), Place::row, Width::number},
                    {defaultFailFolder, ControlKind::edit, QStringLiteral("Default fail folder")},
                    {browse, ControlKind::button, QStringLiteral("Browse")},
                    {listFailFolders, ControlKind::button, QStringLiteral("List of all fail folders")},
                    {0, ControlKind::group, QStringLiteral("Fail cleanup")},
                    {failMaxSize, ControlKind::edit, QStringLiteral("Max size (MB, 0 means no limit)"), Place::row, Width::number},
                    {failMaxAge, ControlKind::edit, QStringLiteral("Max age  (days, 0 means no limit)"), Place::row, Width::number},
                    {0, ControlKind::group, QStringLiteral("Backup folders cleanup")},
                    {backupMaxSize, ControlKind::edit, QStringLiteral("Max size (MB, 0 means no limit)"), Place::row, Width::number},
                    {backupMaxAge, ControlKind::edit, QStringLiteral("Max age  (days, 0 means no limit)"), Place::row, Width::number},
                    {0, ControlKind::group, QStringLiteral("Disc wait time")},
                    {discAccessTime, ControlKind::edit, QStringLiteral("Disc access latency time in ms"), Place::row, Width::number},
                    {failInGui, ControlKind::check, QStringLiteral("Show fail folder graphically in flow")}}),
      host_(host) {
  setEnabled(listFailFolders, host.model && host.runDialog);
  if (host.simpleMode) {
    for (const int id : {failMaxSize, failMaxAge, backupMaxSize, backupMaxAge, discAccessTime, failInGui}) {
      setShown(id, false);
    }
  }
}

void COptionFailPage::onInit() {
  const RootSettings& s = *host_.settings;
  setText(minRetries, QString::number(s.minretries));
  setText(retryTime, QString::number(unsigned(std::max(s.retrytime, 0)) / minuteMs));
  setText(failTime, QString::number(s.failtime));
  setText(defaultFailFolder, s.defaultfailfolder);
  setText(failMaxSize, QString::number(unsigned(std::max(s.failmaxsize, 0)) / millionBytes));
  setText(failMaxAge, QString::number(s.failmaxage));
  setText(backupMaxSize, QString::number(unsigned(std::max(s.backupmaxsize, 0)) / millionBytes));
  setText(backupMaxAge, QString::number(s.backupmaxage));
  setText(discAccessTime, QString::number(s.discaccesstime));
  setChecked(failInGui, s.failingui);
}

bool COptionFailPage::onKillActive() {
  RootSettings& s = *host_.settings;
  s.minretries = unsigned(storedInt(fieldNumber(*this, minRetries)));
  s.retrytime = storedInt(fieldNumber(*this, retryTime) * minuteMs);
  s.failtime = storedInt(fieldNumber(*this, failTime));
  s.discaccesstime = storedInt(fieldNumber(*this, discAccessTime));
  s.failmaxsize = storedInt(fieldNumber(*this, failMaxSize) * millionBytes);
  s.failmaxage = storedInt(fieldNumber(*this, failMaxAge));
  s.backupmaxsize = storedInt(fieldNumber(*this, backupMaxSize) * millionBytes);
  s.backupmaxage = storedInt(fieldNumber(*this, backupMaxAge));
  s.defaultfailfolder = withTrailingSeparator(text(defaultFailFolder));
  s.failingui = checked(failInGui);
  return true;
}

void COptionFailPage::onCommand(int id) {
  if (id == listFailFolders && host_.model && host_.runDialog) {
    CFailFoldersDlg folders(*host_.model, *host_.prompts, host_.runDialog);
    host_.runDialog(folders);
    return;
  }
  if (id != browse) return;
  if (const auto chosen = host_.prompts->chooseFolder(QStringLiteral("Default fail folder"), text(defaultFailFolder))) {
    setText(defaultFailFolder, withTrailingSeparator(*chosen));
    requestPush();
  }
}

QString COptionFailPage::getToolTipText(int controlId) const {
  switch (controlId) {
    case minRetries: return QStringLiteral("Minimum number of retries before a file is moved to fail");
    case retryTime: return QStringLiteral("Wait this long before activating a file i retry queue again");
    case failTime:
      return QStringLiteral("Minimum time a file must be en retry queue before it can be moved to fail folder");
    case failMaxSize:
      return QStringLiteral("Delete oldest files in fail folder if total size of folder is bigger than this");
    case failMaxAge: return QStringLiteral("Delete files in fail folder older than this");
    case discAccessTime: return QStringLiteral("Only use if you are instructed to do");
    default: return {};
  }
}

COptionXmlPage::COptionXmlPage(const OptionsHost& host)
    : CToolTipPage(pageIdXml, QStringLiteral("XML"),
                   {{0, ControlKind::group, QStringLiteral("Global XML Settings")},
                    {daysToKeep, ControlKind::edit,
                     QStringLiteral("Days to store itemcodes (XML2Quorvane Store Itemcode option)")},
                    {itemCodeUnique, ControlKind::check, QStringLiteral("Itemcode unique")}}),
      host_(host) {}

void COptionXmlPage::onInit() {
  const int days = host_.model ? host_.model->itemCodeList().daysToKeep.load() : storedItemCodesType::defaultDaysToKeep;
  setText(daysToKeep, QString::number(days));
  setChecked(itemCodeUnique, host_.settings->itemcodeunique);
}

bool COptionXmlPage::onKillActive() {
  if (host_.model) host_.model->itemCodeList().daysToKeep = storedInt(fieldNumber(*this, daysToKeep));
  host_.settings->itemcodeunique = checked(itemCodeUnique);
  return true;
}

QString COptionXmlPage::getToolTipText(int controlId) const {
  if (controlId == daysToKeep) {
    return QStringLiteral(
        "Store item codes collected in XML to Quorvane action for this time. Zero means that an itemcode is not "
        "deleted as long as its project still exists");
  }
  if (controlId == itemCodeUnique) {
    return QStringLiteral(
        "If on and an itemcode is allready in database existing entry is deleted - thus ensuring that only one "
        "projectcode is stored with an itemcode");
  }
  return {};
}

COptionBackupPage::COptionBackupPage(const OptionsHost& host)
    : CToolTipPage(pageIdBackup, QStringLiteral("Backup"),
                   {{enable, ControlKind::check, QStringLiteral("Enable")},
                    {folder, ControlKind::label, QStringLiteral("choose folder")},
                    {browse, ControlKind::button, QStringLiteral("Browse")},
                    {copyWaitFiles, ControlKind::check, QStringLiteral("Copy files waiting for statuscode")},
                    {check, ControlKind::button, QStringLiteral("Check files waiting for statuscode")}}),
      host_(host) {
  setEnabled(check, bool(host.checkBackup));
}

void COptionBackupPage::onInit() {
  const RootSettings& s = *host_.settings;
  setText(folder, s.backupfolder.isEmpty() ? QStringLiteral("choose folder") : s.backupfolder);
  setChecked(copyWaitFiles, s.backupwaitfiles);
  setChecked(enable, s.enablebackup);
}

void COptionBackupPage::onCommand(int id) {
  if (id == check) {
    runCheck();
  } else if (id == browse) {
    if (const auto chosen = host_.prompts->chooseFolder(QStringLiteral("Backup folder"), host_.settings->backupfolder)) {
      setText(folder, *chosen);
      requestPush();
    }
  }
}

void COptionBackupPage::runCheck() {
  if (!host_.checkBackup) return;
  const QString report = host_.checkBackup();
  if (!report.isEmpty()) host_.prompts->message(report);
}

bool COptionBackupPage::onKillActive() {
  RootSettings& s = *host_.settings;
  const QString before = s.backupfolder;
  const bool on = checked(enable);
  QString typed = text(folder) == QStringLiteral("choose folder") ? QString() : text(folder);
  if (typed.isEmpty() && on) throwCode(browse, "Please select a backup folder");
  s.backupfolder = withTrailingSeparator(typed);
  const bool waitFilesBefore = s.backupwaitfiles;
  s.backupwaitfiles = checked(copyWaitFiles);
  const bool enabledBefore = std::exchange(s.enablebackup, on);
  if (on && !(enabledBefore && before.compare(s.backupfolder, Qt::CaseInsensitive) == 0 &&
              waitFilesBefore == s.backupwaitfiles)) {
    debugLog("COptionBackupPage::OnKillActive backup changed");
    // The engine takes the new folder first, so the check looks at it.
    if (host_.backupChanged) host_.backupChanged();
    if (s.backupwaitfiles) runCheck();
  }
  return true;
}

}  // namespace dialogs
