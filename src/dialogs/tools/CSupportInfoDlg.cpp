/*
 * Shows two texts prepared by the caller and passes the program folder to the prompts when the
 * button is pressed.
 */
#include "dialogs/tools/CSupportInfoDlg.h"

#include "dialogs/presenters/Prompts.h"

namespace dialogs {

// The strings are moved into the dialog, which keeps its own copies until onInit() puts them into
// the fields; prompts is only referenced and must outlive the dialog.
CSupportInfoDlg::CSupportInfoDlg(QString supportInfo, QString versionInfo, QString programFolder, Prompts& prompts)
    : CToolTipDlg(dialogIdSupportInfo, true, QStringLiteral("Support Info"),
                  {{infoText, ControlKind::multiLine, {}},
                   {0, ControlKind::group, QStringLiteral("Version info")},
                   {versionText, ControlKind::multiLine, {}},
                   {openFolderButton, ControlKind::button, QStringLiteral("Open Vandrel folder")}}),
      supportInfo_(std::move(supportInfo)), versionInfo_(std::move(versionInfo)),
      programFolder_(std::move(programFolder)), prompts_(prompts) {}

void CSupportInfoDlg::onInit() {
  setText(infoText, supportInfo_);
  setText(versionText, versionInfo_);
}

void CSupportInfoDlg::onCommand(int id) {
  if (id == openFolderButton) prompts_.openFolder(programFolder_);
}

}  // namespace dialogs
