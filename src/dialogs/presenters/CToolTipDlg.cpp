/*
 * Stores a dialog's id and caption, with the id doubling as help id, or 0 without help.
 */
#include "dialogs/presenters/CToolTipDlg.h"

namespace dialogs {

CToolTipDlg::CToolTipDlg(int dialogId, bool help, QString caption, std::vector<ControlSpec> controls)
    : ControlFields(std::move(controls)), dialogId_(dialogId), helpId_(help ? dialogId : 0),
      caption_(std::move(caption)) {}

}  // namespace dialogs
