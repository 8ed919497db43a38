/*
 * Edits where one folder lives, for an existing folder, a new one or a copy. edited_ is the record
 * shown and written, opened_ the folder that existed before, and created_ owns a new record until
 * OK gives it to the model. Browse, Test and the checks in onOK read the fields into a temporary
 * FolderNode, so the real record is touched only once the checks are through. updateRules keeps
 * the FTP fields in step with the chosen type.
 */
#include "dialogs/folders/CFolderSettingsDlg.h"

#include "app/CWException.h"
#include "dialogs/folders/CBrowseFtpFolderDlg.h"
#include "dialogs/folders/FolderLocation.h"
#include "dialogs/folders/FolderRecordLock.h"
#include "dialogs/presenters/Prompts.h"
#include "engine/upload/FtpSession.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"

namespace dialogs {

namespace folderdialog {

using namespace folderfield;

// Entries with id 0 are groups that no method addresses. The others are reached by their
// folderfield id, so removing one here means removing its uses in the methods below.
std::vector<ControlSpec> controls() {
  return {{0, ControlKind::group, QStringLiteral("Type")},
          {ftpRadio, ControlKind::radio, QStringLiteral("FTP")},
          {networkRadio, ControlKind::radio, QStringLiteral("Network Drive"), Place::beside},
          {localRadio, ControlKind::radio, QStringLiteral("Local"), Place::beside},
          {0, ControlKind::group, {}},
          {folder, ControlKind::edit, QStringLiteral("Folder"), Place::row, Width::path},
          {browse, ControlKind::button, QStringLiteral("Browse"), Place::beside},
          {hostname, ControlKind::edit, QStringLiteral("Hostname")},
          {port, ControlKind::edit, QStringLiteral("Port"), Place::beside, Width::number},
          {passive, ControlKind::check, QStringLiteral("Passive Connection")},
          {username, ControlKind::edit, QStringLiteral("Username")},
          {password, ControlKind::password, QStringLiteral("Password")},
          {busyTime, ControlKind::edit, QStringLiteral("Busy Time (seconds)"), Place::row, Width::number},
          {tcpWindow, ControlKind::edit, QStringLiteral("TCP Window (KB)"), Place::row, Width::number},
          {downloadThreads, ControlKind::edit, QStringLiteral("Download threads"), Place::row, Width::number},
          {displayText, ControlKind::edit, QStringLiteral("Display text")},
          {test, ControlKind::button, QStringLiteral("Test"), Place::beside}};
}

// A folder of its own for New and Copy: the options of the other pages
// start where every new folder's do.
std::unique_ptr<FolderNode> newRecord(FlowModel* model) {
  // Without a model there are no defaults to copy and a plain FolderNode serves. The fields
  // cleared next belong to one particular folder, so the defaults' name, texts, icon and position
  // must not pass to the new one.
  std::unique_ptr<FolderNode> made = model ? model->defaultFolder().copySettings() : std::make_unique<FolderNode>();
  made->name.clear();
  made->settings.description.clear();
  made->itemdescription.clear();
  made->iconpath.clear();
  made->flowx = 0;
  made->flowy = 0;
  return made;
}

}  // namespace folderdialog

// Edit leaves created_ empty and points edited_ and opened_ at the folder. New points edited_ at
// the created record. Copy also creates a record but leaves edited_ on the source until onInit has
// shown its values.
CFolderSettingsDlg::CFolderSettingsDlg(FolderDialogHooks hooks, FolderNode* folder, bool copy, bool simpleMode)
    : CToolTipDlg(simpleMode ? dialogIdSimpleFolderSettings : dialogIdFolderSettings, true,
                  QStringLiteral("Folder Settings"), folderdialog::controls()),
      hooks_(std::move(hooks)), edited_(folder), opened_(copy ? nullptr : folder), simpleMode_(simpleMode) {
  if (!folder || copy) {
    created_ = folderdialog::newRecord(hooks_.model);
    if (!folder) edited_ = created_.get();
  }
}

// Defined here, where FolderNode is a complete type, because created_ has to delete one.
CFolderSettingsDlg::~CFolderSettingsDlg() = default;

void CFolderSettingsDlg::onInit() {
  using namespace folderfield;
  const FolderNode& shown = *edited_;
  const FolderSettings& s = shown.settings;
  // A description equal to the name, apart from upper and lower case, is taken as following the
  // path. A folder "/Jobs/In" described as "/jobs/in" follows it, one described as "Orders" does
  // not.
  nameFollowsPath_ = shown.description().compare(shown.name, Qt::CaseInsensitive) == 0;
  setText(displayText, shown.description());
  // The numbers show for every folder, so that a folder switched to FTP
  // starts with the defaults (port 21), not with empty fields read as 0.
  setText(port, QString::number(s.ftpport));
  // The record holds thousandths of the units shown: 30000 appears as 30, and 1500 as 1 since the
  // division drops the rest. The thread count is stored one lower than shown, so 0 appears as 1.
  setText(busyTime, QString::number(s.ftpbusy / 1000));
  setText(tcpWindow, QString::number(s.tcpwindow / 1000));
  setText(downloadThreads, QString::number(s.ftpdownloadthreads + 1));
  int kind = localRadio;
  // FTP is tested first because OK sets the remote flag for FTP folders too; the flag alone would
  // not tell them from network drives. The one folder field shows ftpfolder for FTP and the name
  // otherwise.
  if (shown.isFtp()) {
    kind = ftpRadio;
    setText(hostname, s.ftphostname);
    setText(username, s.ftpusername);
    setText(password, s.ftppassword);
    setText(folderfield::folder, s.ftpfolder);
    setChecked(passive, s.passiveftp);
  } else {
    if (s.remote) kind = networkRadio;
    setText(folderfield::folder, shown.name);
  }
  // Copy: the fields keep the values shown, OK makes a new folder.
  if (created_ && edited_ != created_.get()) {
    // Comes after the fields are filled, since `shown` refers to the source folder and the new
    // record has no location yet.
    edited_ = created_.get();
    opened_ = nullptr;
  }
  // Set before updateRules runs at the end, which reads the FTP radio to decide which fields are
  // enabled.
  setChecked(kind, true);
  for (const int hidden : {busyTime, tcpWindow, downloadThreads}) setShown(hidden, !simpleMode_);
  setShown(test, bool(hooks_.testFolder));
  updateRules();
}

bool CFolderSettingsDlg::ftpChosen() const { return checked(folderfield::ftpRadio); }

void CFolderSettingsDlg::updateRules() {
  using namespace folderfield;
  const bool ftp = ftpChosen();
  // The folder field is left out because both kinds of location use it. Disabled fields keep their
  // text, so switching the type back and forth loses nothing.
  for (const int id : {port, passive, hostname, username, password, busyTime, tcpWindow}) setEnabled(id, ftp);
  // Several download workers per folder are not offered (disabled in the resource).
  setEnabled(downloadThreads, false);
}

void CFolderSettingsDlg::onCommand(int id) {
  if (id == folderfield::browse) {
    browse();
  } else if (id == folderfield::test && hooks_.testFolder) {
    // The test works on the values as typed, in a record that is dropped afterwards. Both FTP and
    // network drive count as remote.
    FolderNode record;
    readFtpSettingsFromDialog(*this, record, ftpChosen());
    record.settings.remote = !checked(folderfield::localRadio);
    hooks_.testFolder(record);
  }
}

void CFolderSettingsDlg::browse() {
  FolderNode record;
  readFtpSettingsFromDialog(*this, record, ftpChosen());
  if (ftpChosen()) {
    if (!hooks_.runDialog || !hooks_.ftpRoot || !hooks_.prompts) return;
    // The picker gets the temporary record with the login typed so far, and its choice is read
    // back from that record's ftpfolder after OK.
    CBrowseFtpFolderDlg picker(record, hooks_.ftpRoot(), *hooks_.prompts);
    if (hooks_.runDialog(picker) == IDOK) setText(folderfield::folder, record.settings.ftpfolder);
  } else if (hooks_.prompts) {
    // The reader ended an empty field with "/": start at the last choice then.
    QString start = record.name == QStringLiteral("/") ? QString() : record.name;
    if (start.isEmpty() && hooks_.lastFolder) start = *hooks_.lastFolder;
    const std::optional<QString> chosen = hooks_.prompts->chooseFolder(QStringLiteral("Folder Settings"), start);
    if (!chosen) return;
    setText(folderfield::folder, *chosen);
    // Written through the hook's pointer, so the choice can serve as the start of a later browse.
    if (hooks_.lastFolder) *hooks_.lastFolder = *chosen;
  }
  requestPush();
}

void CFolderSettingsDlg::onOK() {
  using namespace folderfield;
  const bool ftp = ftpChosen();
  FolderNode record;
  readFtpSettingsFromDialog(*this, record, ftp);
  record.settings.remote = !checked(localRadio);
  if (!ftp) checkFolderPath(record.name, checked(networkRadio));
  if (hooks_.model) {
    for (const auto& other : hooks_.model->folders()) {
      // The folder being edited is skipped, or saving it unchanged would report it as its own
      // duplicate. A new record is not in the list yet.
      if (other.get() != edited_ && other.get() != opened_ && other->isSameRemoteServer(record, false)) {
        throwW("Folder has allready been added to Vandrel");
      }
    }
  }
  FolderNode& target = *edited_;
  {
    // Workers of other flows may read the record while processing runs.
    const FolderRecordLock hold(target);
    const QString typed = text(displayText);
    // Compared before the record is overwritten below, while it still has its old description. If
    // an existing folder's description followed "/in" and only the path becomes "/out", the
    // description becomes "/out"; had the user typed "Orders", that would stay.
    if (typed != target.description()) nameFollowsPath_ = false;
    readFtpSettingsFromDialog(*this, target, ftp);
    target.settings.remote = !checked(localRadio);
    target.settings.description = nameFollowsPath_ ? target.name : typed;
  }
  // Appending comes last, so the model receives a filled record. edited_ still points to the same
  // node after ownership has moved, and setting opened_ marks it as existing, so another OK does
  // not append it again.
  if (!opened_ && created_ && hooks_.model) {
    hooks_.model->appendFolder(std::move(created_));
    opened_ = edited_;
  }
}

}  // namespace dialogs
