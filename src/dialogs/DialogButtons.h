// OK (id 1) and Cancel (id 2) of a dialog or sheet, wired to its accept and
// reject.
#pragma once

class QDialog;
class QString;
class QDialogButtonBox;

namespace dialogs {

// A dialog with OK only has no Cancel (Escape still closes it).
QDialogButtonBox* makeDialogButtons(QDialog* dialog, bool withOk, bool withCancel = true, const QString& okText = {});

}  // namespace dialogs
