/*
 * Edits the watchdog's enable flag and command lines directly in the controls, without a working
 * copy. onInit reads them out of settings_.kept and onOK writes them back there, so leaving
 * without OK keeps the old settings. In between, onCommand adds and deletes rows, and updateRules
 * ties the Delete button to a valid selection.
 */
#include "dialogs/tools/CMonitorProcessesDlg.h"

#include "model/settings/MonitoredProcesses.h"

#include <algorithm>

namespace dialogs {

CMonitorProcessesDlg::CMonitorProcessesDlg(RootSettings& settings)
    : CToolTipDlg(dialogIdMonitorProcesses, true, QStringLiteral("Monitor external processes"),
                  {{enableCheck, ControlKind::check, QStringLiteral("Enable")},
                   {0, ControlKind::group, QStringLiteral("Processes")},
                   {processList, ControlKind::cellTable, QStringLiteral("Command Line")},
                   {addButton, ControlKind::button, QStringLiteral("Add"), Place::column},
                   {deleteButton, ControlKind::button, QStringLiteral("Delete")}}),
      settings_(settings) {}

void CMonitorProcessesDlg::onInit() {
  const monitoredProcessesStruct processes = monitoredProcessesStruct::of(settings_.kept);
  setChecked(enableCheck, processes.enabled);
  ControlState& rows = control(processList);
  rows.cellKinds = {ControlState::CellKind::edit};
  rows.items = processes.commandLines;
  rows.current = processes.commandLines.isEmpty() ? -1 : 0;
  updateRules();
}

void CMonitorProcessesDlg::onOK() {
  monitoredProcessesStruct processes;
  processes.enabled = checked(enableCheck);
  // Rows are taken as they stand, including empty ones and an added row whose placeholder was not
  // edited.
  processes.commandLines = control(processList).items;
  processes.writeInto(settings_.kept);
}

void CMonitorProcessesDlg::onCommand(int id) {
  ControlState& rows = control(processList);
  switch (id) {
    case addButton:
      rows.items << QStringLiteral("Enter comnmand line here");
      rows.current = int(rows.items.size()) - 1;
      break;
    case deleteButton:
      // Guards the removal by itself, whatever state the button is in.
      if (rows.current < 0 || rows.current >= rows.items.size()) return;
      rows.items.removeAt(rows.current);
      // The selection stays at the same index or moves up at the end: deleting row 2 of three
      // gives min(2, 1) = 1, and deleting the only row gives min(0, -1) = -1, no selection.
      rows.current = std::min(rows.current, int(rows.items.size()) - 1);
      break;
    default:
      return;
  }
  // A button runs no rules of the form.
  updateRules();
  requestPush();
}

void CMonitorProcessesDlg::updateRules() {
  const ControlState& rows = control(processList);
  setEnabled(deleteButton, rows.current >= 0 && rows.current < rows.items.size());
}

}  // namespace dialogs
