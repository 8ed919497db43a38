/*
 * Lists the status codes from a copy taken under the lock and returns the chosen position. Row n
 * of the list and ids_[n] belong to the same code. selectStatusCode runs the dialog and resolves
 * the position through that copy.
 */
#include "dialogs/flows/CSelectStatusDlg.h"

#include "dialogs/forms/DialogForm.h"
#include "model/flow/FlowModel.h"
#include "model/flow/QuorvaneRecords.h"

namespace dialogs {

CSelectStatusDlg::CSelectStatusDlg(FlowModel& model, int index)
    : CToolTipDlg(dialogIdSelectStatus, true, QStringLiteral("Select Status"),
                  {{0, ControlKind::group, QStringLiteral("Status List")}, {statusList, ControlKind::colorList, {}}}),
      model_(model), index_(index) {
  setFocusControl(statusList);
}

void CSelectStatusDlg::onInit() {
  ControlState& list = control(statusList);
  list.items.clear();
  list.itemColors.clear();
  ids_.clear();
  // A new project list replaces the codes on another thread: the dialog works on a copy.
  std::lock_guard lock(model_.quorvaneListsLock);
  for (const auto& code : model_.statusCodes) {
    list.items << code->name;
    list.itemColors.emplace_back(code->bgcolor, code->textcolor);
    ids_.push_back(code->id);
  }
  setEnabled(IDOK, !ids_.empty());
  // With three codes, position 2 stays 2, while -1 or 5 selects row 0; an empty list selects
  // nothing.
  list.current = ids_.empty() ? -1 : index_ >= 0 && std::size_t(index_) < ids_.size() ? index_ : 0;
}

void CSelectStatusDlg::onOK() { index_ = control(statusList).current; }

bool selectStatusCode(FlowModel& model, StatusChoice& choice, DialogRunner& runner, Prompts& prompts, QWidget* parent) {
  CSelectStatusDlg dialog(model, choice.index);
  if (runDialog(dialog, runner, prompts, parent) != IDOK) return false;
  const int index = dialog.statusIndex();
  // OK without a selected row counts as no choice, and choice keeps its old value.
  if (index < 0) return false;
  // Id and name come from the dialog's copy, not the model, so they fit the row the operator saw
  // even if the model's list was replaced meanwhile.
  choice = StatusChoice{index, dialog.statusId(index), dialog.statusName(index)};
  return true;
}

}  // namespace dialogs
