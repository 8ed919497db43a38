/*
 * Hands nested dialogs and sheets to runDialog() and runSheet(), looking up the parent at each
 * call so that one opened from a nested dialog belongs to it.
 */
#include "dialogs/forms/SubDialogs.h"

#include "dialogs/forms/DialogForm.h"
#include "dialogs/forms/SheetForm.h"

#include <QApplication>

namespace dialogs {

QWidget* RunnerSubDialogs::parent() const {
  QWidget* open = QApplication::activeModalWidget();
  return open ? open : parent_;
}

int RunnerSubDialogs::run(CToolTipDlg& dialog) { return runDialog(dialog, runner_, prompts_, parent()); }

int RunnerSubDialogs::run(CToolTipSheetPage& sheet) { return runSheet(sheet, runner_, prompts_, parent()); }

}  // namespace dialogs
