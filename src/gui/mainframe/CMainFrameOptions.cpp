// File > Options and the Install dialog: how the window runs the sheet, the
// dialog and the remote folder test; what they reach of the program is
// OptionsHostBuilder's, what comes before and after them OptionsCommands'.
#include "gui/mainframe/CMainFrame.h"

#include "dialogs/folderlist/CRemoteFolderCheckDlg.h"
#include "dialogs/forms/DialogForm.h"
#include "dialogs/forms/SheetForm.h"
#include "dialogs/options/CInstallDlg.h"
#include "dialogs/options/COptionServerPage.h"
#include "dialogs/presenters/Prompts.h"
#include "engine/upload/FtpSession.h"
#include "model/flow/FolderNode.h"
#include "platform/GuiMessages.h"

namespace gui {

OptionsHostBuilder::View CMainFrame::optionsHostView() {
  return {[this](dialogs::CToolTipDlg& dialog) { return runFrameDialog(dialog); },
          [this](std::vector<std::unique_ptr<FolderNode>> folders, const FtpRootSettings& root) {
            dialogs::CRemoteFolderCheckDlg test(std::move(folders), root, start_.programFolder);
            runFrameDialog(test);
          }};
}

OptionsCommands::View CMainFrame::optionsView() {
  return {[this] {
            dialogs::COptionServerPage sheet(optionsHost_.host(*prompts_));
            return dialogs::runSheet(sheet, *dialogRunner_, *prompts_, this);
          },
          [this](dialogs::Prompts& prompts, bool& samplesWanted) {
            dialogs::CInstallDlg dialog(optionsHost_.host(prompts));
            const int result = runFrameDialog(dialog);
            samplesWanted = dialog.samplesWanted();
            return result;
          },
          [this](const QString& text) { setStatusText(text); },
          [this] { channel_->post(platform::GuiMessage::firstRunImport, nullptr); }, [this] { return lifecycle_.closing(); },
          // Queued: the dialog's own events end first.
          [this] { QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection); },
          [this] { saver_.save(); }};
}

}  // namespace gui
