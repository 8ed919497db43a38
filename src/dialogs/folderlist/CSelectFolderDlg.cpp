/*
 * Shows the model's folders as table rows and lets one be picked under a selection mode. rows_
 * runs parallel to the table's items and colours, so the current row number leads straight to its
 * folder; fillRows rebuilds all three and deleteSelected takes the same row out of each. Role
 * levels are worked out before the first fill, since the Use column and the delete check both read
 * them. Commands report a CWException through the prompts, while onOK lets it pass to its caller.
 */
#include "dialogs/folderlist/CSelectFolderDlg.h"

#include "app/CWException.h"
#include "dialogs/folderlist/CMoveFoldersDlg.h"
#include "dialogs/presenters/Prompts.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/FolderRoles.h"

#include <algorithm>

namespace dialogs {

namespace {

constexpr int greyRow = 0x8C8C8C;  // black on grey (140, 140, 140)
constexpr int plainRow = 0xFFFFFF;

QString modeTextOf(int mode) {
  switch (mode) {
    case CSelectFolderDlg::sourceFolders:
      return QStringLiteral("Only source folders can be selected");
    case CSelectFolderDlg::nonSourceFolders:
      return QStringLiteral("Only non source folders can be selected");
    case CSelectFolderDlg::mirrorOrPlainTargets:
      return QStringLiteral(
          "Only folders with mirror function turned on or non-ftp target folders that are not source can be selected");
    default:
      return QStringLiteral("All folders can be selected");
  }
}

// The kind column stands for the kind pictures: local, network, FTP.
QString kindOf(const FolderNode& folder) {
  // Tested first, so an FTP folder shows as FTP whatever its remote setting says.
  if (folder.isFtp()) return QStringLiteral("FTP");
  return folder.settings.remote ? QStringLiteral("Network") : QStringLiteral("Local");
}

}  // namespace

CSelectFolderDlg::CSelectFolderDlg(FlowModel& model, Prompts& prompts, FolderNode* current, int mode,
                                   bool processingRuns, Hooks hooks)
    : CToolTipDlg(dialogIdSelectFolder, true, QStringLiteral("Select folder"),
                  {{folderTable, ControlKind::table, QStringLiteral("\tUse\tPath\tDescription")},
                   {newButton, ControlKind::button, QStringLiteral("New")},
                   {editButton, ControlKind::button, QStringLiteral("Edit")},
                   {deleteButton, ControlKind::button, QStringLiteral("Delete")},
                   {copyButton, ControlKind::button, QStringLiteral("Copy")},
                   {moveFoldersButton, ControlKind::button, QStringLiteral("Move folders")},
                   {modeText, ControlKind::label, {}}}),
      model_(model), prompts_(prompts), current_(current), mode_(mode), processingRuns_(processingRuns),
      hooks_(std::move(hooks)) {
  setFocusControl(folderTable);
}

bool CSelectFolderDlg::selectable(const FolderNode& folder, int mode) {
  switch (mode) {
    case sourceFolders:
      return folder.isSourceFolder();
    case nonSourceFolders:
      return !folder.isSourceFolder();
    case mirrorOrPlainTargets:
      // A folder with the normal mirror passes even when it is a source or an FTP folder; without
      // that mirror it must be neither. An FTP target without it is therefore grey, a local target
      // without it is white.
      return folder.settings.mirror == mirrorNormal || (!folder.isSourceFolder() && !folder.isFtp());
    default:
      return true;
  }
}

QString CSelectFolderDlg::roleName(int roleLevel) {
  switch (roleLevel) {
    case 2:
      return QStringLiteral("Used");
    case 3:
      return QStringLiteral("Virtual");
    case 4:
      return QStringLiteral("Target");
    case 5:
      return QStringLiteral("Source");
    default:
      return QStringLiteral("None");
  }
}

void CSelectFolderDlg::onInit() {
  setText(modeText, modeTextOf(mode_));
  updateFolderRoles(model_, model_.root(), nullptr, true);
  fillRows();
  setEnabled(deleteButton, !processingRuns_ && !hooks_.keepFolders);
  setEnabled(moveFoldersButton, !processingRuns_);
  for (int id : {newButton, editButton, copyButton}) setEnabled(id, bool(hooks_.editFolder));
}

void CSelectFolderDlg::fillRows() {
  ControlState& table = control(folderTable);
  table.items.clear();
  table.itemColors.clear();
  // Stays -1 when current_ is null or not in the list, which selected() turns into null.
  table.current = -1;
  rows_.clear();
  for (const auto& folder : model_.folders()) {
    table.items << QStringList{kindOf(*folder), roleName(folder->roleLevel), folder->path(), folder->description()}.join(
        QLatin1Char('\t'));
    // The colour only marks the row: selected() does not look at it, so Edit or Copy work on a
    // grey row too, and onOK does the refusing.
    table.itemColors.emplace_back(selectable(*folder, mode_) ? plainRow : greyRow, 0);
    if (folder.get() == current_) table.current = int(rows_.size());
    rows_.push_back(folder.get());
  }
  requestPush();
}

FolderNode* CSelectFolderDlg::selected() const {
  const int row = control(folderTable).current;
  return row >= 0 && std::size_t(row) < rows_.size() ? rows_[std::size_t(row)] : nullptr;
}

void CSelectFolderDlg::onCommand(int id) {
  if (id == folderTable) return;
  try {
    if (id == moveFoldersButton) {
      runMoveFolders();
      return;
    }
    // New is the one command here that needs no row; deleteSelected relies on this check and uses
    // selected() without testing it for null.
    if (id != newButton && !selected()) throwW("Please select a folder");
    if (id == deleteButton && !hooks_.keepFolders) deleteSelected();
    if (id == newButton || id == editButton || id == copyButton) editSelected(id);
  } catch (const CWException& error) {
    prompts_.message(error.message());
  }
}

void CSelectFolderDlg::deleteSelected() {
  FolderNode* folder = selected();
  // The row menu lists Delete without looking at the button's state, so the conditions are tested
  // here again. Role level 1 and below may go, 2 (Used) and above are refused.
  if (processingRuns_) throwW("Please disconnect before deleting any folders");
  if (folder->roleLevel > 1) throwW("Folders in use cannot be deleted, remove folder from flow");
  if (folder == current_) throwW("You cannot delete the current folder, first select a different folder");
  // Found before the folder is deleted, then used for all three lists: leaving one of them out
  // would pair the later rows with the wrong folders.
  const auto row = std::find(rows_.begin(), rows_.end(), folder) - rows_.begin();
  model_.deleteFolder(*folder);
  rows_.erase(rows_.begin() + row);
  ControlState& table = control(folderTable);
  table.items.removeAt(row);
  table.itemColors.erase(table.itemColors.begin() + row);
  table.current = -1;
  requestPush();
}

void CSelectFolderDlg::editSelected(int id) {
  if (!hooks_.editFolder) return;
  FolderNode* edited = hooks_.editFolder(id == newButton ? nullptr : selected(), id == copyButton);
  if (!edited) return;
  // New and Copy append a row, Edit refreshes its own: the list is rebuilt with the edited folder selected.
  FolderNode* keep = current_;
  // Lent to fillRows, which makes the row of current_ the selected one, then put back: onOK and
  // the delete check must go on comparing with the folder held before the edit.
  current_ = edited;
  updateFolderRoles(model_, model_.root(), nullptr, true);
  fillRows();
  current_ = keep;
}

void CSelectFolderDlg::runMoveFolders() {
  if (!hooks_.runDialog) return;
  CMoveFoldersDlg move(model_, prompts_, hooks_.refreshView);
  if (hooks_.runDialog(move) != IDOK) return;
  fillRows();
}

void CSelectFolderDlg::onOK() {
  FolderNode* folder = selected();
  if (!folder) throwW("Please select a folder");
  // The folder the dialog was opened on skips the mode test. current_ changes only after both
  // checks, so a refused choice leaves it as it was.
  if (folder != current_ && !selectable(*folder, mode_)) throwW("You cannot select a gray folder");
  current_ = folder;
}

RowMenuItems CSelectFolderDlg::rowMenu(int listId) const {
  if (listId != folderTable) return {};
  return {{editButton, QStringLiteral("Edit")}, {deleteButton, QStringLiteral("Delete")}, {copyButton, QStringLiteral("Copy")}};
}

}  // namespace dialogs
