#include "dialogs/tools/CMonitorProcessesDlg.h"

#include "model/settings/MonitoredProcesses.h"

namespace dialogs {

CMonitorProcessesDlg::CMonitorProcessesDlg(RootSettings& settings)
    : CToolTipDlg(dialogIdMonitorProcesses, true, QStringLiteral("Monitor external processes"),
                  {{enableCheck, ControlKind::check, QStringLiteral("Enable")},
                   {0, ControlKind::group, QStringLiteral("Processes")},
                   {processList, ControlKind::list, QStringLiteral("Command Line")},
                   {commandLineEdit, ControlKind::edit, QStringLiteral("Command Line")},
                   {addButton, ControlKind::button, QStringLiteral("Add")},
                   {deleteButton, ControlKind::button, QStringLiteral("Delete")}}),
      settings_(settings) {}

void CMonitorProcessesDlg::onInit() {
  const monitoredProcessesStruct processes = monitoredProcessesStruct::of(settings_.kept);
  setChecked(enableCheck, processes.enabled);
  control(processList).items = processes.commandLines;
  select(processes.commandLines.isEmpty() ? -1 : 0);
}

void CMonitorProcessesDlg::onOK() {
  monitoredProcessesStruct processes;
  processes.enabled = checked(enableCheck);
  processes.commandLines = control(processList).items;
  processes.writeInto(settings_.kept);
}

void CMonitorProcessesDlg::onCommand(int id) {
  ControlState& rows = control(processList);
  switch (id) {
    case addButton:
      rows.items << QStringLiteral("Enter comnmand line here");
      select(int(rows.items.size()) - 1);
      break;
    case deleteButton:
      if (rows.current < 0 || rows.current >= rows.items.size()) return;
      rows.items.removeAt(rows.current);
      select(std::min(rows.current, int(rows.items.size()) - 1));
      break;
    default:
      return;
  }
  // A button runs no rules of the form: the edit follows the chosen row here.
  updateRules();
  requestPush();
}

void CMonitorProcessesDlg::updateRules() {
  ControlState& rows = control(processList);
  const bool selected = rows.current >= 0 && rows.current < rows.items.size();
  setEnabled(commandLineEdit, selected);
  setEnabled(deleteButton, selected);
  if (rows.current != editedRow_) {
    // Another row was chosen: the edit shows it.
    select(rows.current);
    requestPush();
  } else if (selected && rows.items[rows.current] != text(commandLineEdit)) {
    rows.items[rows.current] = text(commandLineEdit);
    requestPush();
  }
}

void CMonitorProcessesDlg::select(int row) {
  ControlState& rows = control(processList);
  rows.current = row;
  editedRow_ = row;
  setText(commandLineEdit, row >= 0 && row < rows.items.size() ? rows.items[row] : QString());
}

}  // namespace dialogs
