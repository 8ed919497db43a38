/*
 * Builds a window with a single label and keeps its message until onInit shows it.
 */
#include "dialogs/messages/CMessageDlg.h"

namespace dialogs {

CMessageDlg::CMessageDlg(QString message)
    : CToolTipDlg(dialogIdMessage, false, QStringLiteral("Vandrel"), {{messageLabel, ControlKind::label, {}}}),
      message_(std::move(message)) {}

}  // namespace dialogs
