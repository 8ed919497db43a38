/*
 * Copies the two edits into members on OK, untrimmed and unchecked, so an empty search text is
 * passed on to the caller as it is.
 */
#include "dialogs/flows/CSearchReplaceDlg.h"

namespace dialogs {

CSearchReplaceDlg::CSearchReplaceDlg(const QString& caption)
    : CToolTipDlg(dialogIdSearchReplace, true, caption.isEmpty() ? QStringLiteral("Search and Replace") : caption,
                  {{searchEdit, ControlKind::edit, QStringLiteral("Search")},
                   {replaceEdit, ControlKind::edit, QStringLiteral("Replace")}}) {
  setFocusControl(searchEdit);
}

void CSearchReplaceDlg::onOK() {
  search_ = text(searchEdit);
  replace_ = text(replaceEdit);
}

}  // namespace dialogs
