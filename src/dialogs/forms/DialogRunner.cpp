/*
 * Blocks until the dialog closes and turns every result but Accepted into IDCANCEL.
 */
#include "dialogs/forms/DialogRunner.h"

#include "dialogs/presenters/ControlFields.h"

#include <QDialog>

namespace dialogs {

int ExecRunner::run(QDialog& dialog) { return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL; }

}  // namespace dialogs
