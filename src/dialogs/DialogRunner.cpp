/*
 * Runs a dialog modally and turns its outcome into IDOK or IDCANCEL.
 */
#include "dialogs/DialogRunner.h"

#include "dialogs/ControlFields.h"

#include <QDialog>

namespace dialogs {

int ExecRunner::run(QDialog& dialog) { return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL; }

}  // namespace dialogs
