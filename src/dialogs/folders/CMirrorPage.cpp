/*
 * Edits the mirror type and the list of synchronised folders on working values. onInit copies the
 * folder's list into listed_, Add and Remove change that copy, and onOK writes it back with the
 * type under the record lock. Only scan, Compare and Rescan act on the folder at once and do not
 * wait for OK.
 */
#include "dialogs/folders/CMirrorPage.h"

#include "app/Logs.h"
#include "dialogs/folders/FolderRecordLock.h"
#include "dialogs/presenters/Prompts.h"
#include "model/flow/FolderNode.h"
#include "model/flow/MirrorRescan.h"

#include <algorithm>

namespace dialogs {

// Keeps a reference to the caller's pointer, not the folder, so each method works on the folder
// chosen at that moment. The pointer may be null here but not once onInit runs.
CMirrorPage::CMirrorPage(FolderNode* const& folder, FolderDialogHooks hooks)
    : CToolTipPage(pageIdMirror, QStringLiteral("Mirror"),
                   {{typeCombo, ControlKind::combo, QStringLiteral("Type")},
                    {timestampCheck, ControlKind::check, QStringLiteral("Always read a file if timestamp has changed")},
                    {onlyScanButton, ControlKind::button, QStringLiteral("Only scan")},
                    {compareButton, ControlKind::button, QStringLiteral("Compare with other folder")},
                    {rescanButton, ControlKind::button, QStringLiteral("Rescan / delete database")},
                    {0, ControlKind::group, QStringLiteral("Synchronize these folders")},
                    {syncList, ControlKind::list, {}},
                    {addButton, ControlKind::button, QStringLiteral("Add"), Place::column},
                    {removeButton, ControlKind::button, QStringLiteral("Remove")}}),
      folder_(folder), hooks_(std::move(hooks)) {}

void CMirrorPage::showList() {
  ControlState& list = control(syncList);
  list.items.clear();
  for (const FolderNode* listedFolder : listed_) list.items << listedFolder->path();
  // Keeps the selection inside a list that has become shorter: with three folders and row 2
  // removed, row 1 is selected, and an empty list gives -1.
  if (list.current >= int(listed_.size())) list.current = int(listed_.size()) - 1;
  requestPush();
}

void CMirrorPage::onInit() {
  const FolderNode& folder = *folder_;
  control(typeCombo).items = {QStringLiteral("Off"), QStringLiteral("Normal"), QStringLiteral("Leave file"),
                              QStringLiteral("Leave file and do not copy")};
  // The row number is the stored mode, so the order of the items above must match the MirrorMode
  // values. An out-of-range mode is shown as the nearest row.
  control(typeCombo).current = std::clamp(int(folder.settings.mirror), 0, 3);
  setChecked(timestampCheck, folder.settings.mirrortimestamp);
  listed_ = folder.synchronizeFolders;
  showList();
  setShown(addButton, bool(hooks_.selectFolder));
  setShown(onlyScanButton, bool(hooks_.subfolders));
  setShown(compareButton, bool(hooks_.compareFolders));
  setShown(rescanButton, hooks_.prompts != nullptr);
}

// Needs hooks_.prompts to be set; onCommand tests that before calling.
void CMirrorPage::rescan() {
  FolderNode& folder = *folder_;
  if (!hooks_.prompts->askYesNo(QStringLiteral("Really delete database all files will be copied again?"))) return;
  debugLog("delete mirror dbs in GUI for %s", folder.path());
  rescanMirrorFolder(folder);
}

void CMirrorPage::onCommand(int id) {
  switch (id) {
    case addButton:
      if (FolderNode* chosen = hooks_.selectFolder ? hooks_.selectFolder(nullptr, selectMirrorTarget) : nullptr) {
        // A folder already listed is not added twice, and a cancelled selection leaves the list
        // alone.
        if (std::find(listed_.begin(), listed_.end(), chosen) == listed_.end()) listed_.push_back(chosen);
        showList();
      }
      break;
    case removeButton:
      // Rows match positions in listed_ because showList builds them in that order. With nothing
      // selected the row is -1 and Remove does nothing.
      if (const int row = control(syncList).current; row >= 0 && row < int(listed_.size())) {
        listed_.erase(listed_.begin() + row);
        showList();
      }
      break;
    case onlyScanButton:
      // The hook gets the folder as stored, without the edits still waiting for OK.
      if (hooks_.subfolders) hooks_.subfolders(*folder_);
      break;
    case compareButton:
      if (hooks_.compareFolders) hooks_.compareFolders(*folder_);
      break;
    case rescanButton:
      if (hooks_.prompts) rescan();
      break;
    default:
      break;
  }
}

void CMirrorPage::onOK() {
  FolderNode& folder = *folder_;
  const FolderRecordLock hold(folder);
  // A combo without a selection gives -1, which is stored as 0, the row "Off".
  folder.settings.mirror = MirrorMode(std::max(control(typeCombo).current, 0));
  folder.settings.mirrortimestamp = checked(timestampCheck);
  folder.synchronizeFolders = listed_;
}

QString CMirrorPage::getToolTipText(int controlId) const {
  if (controlId == onlyScanButton) {
    return QStringLiteral("Scan files and store them in the database marked as copied, thus no files are copied in the first scan");
  }
  return CToolTipPage::getToolTipText(controlId);
}

}  // namespace dialogs
