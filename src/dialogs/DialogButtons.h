// OK (id 1) and Cancel (id 2) of a dialog or sheet, wired to its accept and
// reject.
#pragma once

class QDialog;
class QDialogButtonBox;

namespace dialogs {

QDialogButtonBox* makeDialogButtons(QDialog* dialog, bool withOk);

}  // namespace dialogs
