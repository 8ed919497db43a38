// OK (id 1) and Cancel (id 2) of a dialog or sheet, wired to its accept and
// reject.
#pragma once

#include <functional>

class QDialog;
class QString;
class QDialogButtonBox;

namespace dialogs {

// A dialog with OK only has no Cancel (Escape still closes it); one
// without OK has Close unless `cancelText` names its button. An OK named
// "Close" looks like the Close button it stands for.
QDialogButtonBox* makeDialogButtons(QDialog* dialog, bool withOk, bool withCancel = true, const QString& okText = {},
                                    const QString& cancelText = {});
// Help, which does what F1 does.
void addHelpButton(QDialogButtonBox& buttons, std::function<void()> open);

}  // namespace dialogs
