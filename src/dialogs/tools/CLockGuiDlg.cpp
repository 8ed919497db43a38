/*
 * Toggles the GUI lock with one password for both directions: onOK compares the typed text with
 * the stored password and throws on a mismatch, before guilocked is flipped.
 */
#include "dialogs/tools/CLockGuiDlg.h"

#include "app/CWException.h"
#include "model/settings/RootSettings.h"

namespace dialogs {

CLockGuiDlg::CLockGuiDlg(RootSettings& settings)
    : CToolTipDlg(dialogIdLock, true, QStringLiteral("Lock Vandrel GUI"),
                  {{0, ControlKind::group, QStringLiteral("Password")}, {passwordEdit, ControlKind::password, {}}}),
      settings_(settings) {
  setFocusControl(passwordEdit);
}

void CLockGuiDlg::onOK() {
  if (text(passwordEdit) != settings_.guilockpassword) throwW("Incorrect lock password");
  settings_.guilocked = !settings_.guilocked;
}

}  // namespace dialogs
