// The main window's dialogs of the View and Flow popups' commands, the
// automatic layout's options among them; they run through the window's
// dialog runner and prompts, and what they decide and change is
// ViewCommands'.
#include "gui/mainframe/CMainFrame.h"

#include "dialogs/flows/CAutoLayoutDlg.h"
#include "dialogs/flows/CEditActionNameDlg.h"
#include "dialogs/forms/DialogForm.h"
#include "dialogs/presenters/Prompts.h"
#include "dialogs/tools/CBackgroundPictureDlg.h"
#include "dialogs/tools/CLockGuiDlg.h"
#include "gui/flowview/CFlowView.h"
#include "gui/shared/FrameBackend.h"
#include "model/flow/FlowGroup.h"
#include "model/settings/RootSettings.h"

namespace gui {

// Each command here builds its dialog on the stack, waits for its code in runFrameDialog and reads
// the answer before the dialog goes out of scope. A result other than IDOK leaves the settings
// unsaved here, or becomes nullopt in the closures that ask for a value. The closures of
// viewCommandsView capture the window by pointer, so they may run only while it exists.
void CMainFrame::openAutoLayoutOptions() {
  if (RootSettings* settings = backend_.rootSettings()) {
    dialogs::CAutoLayoutDlg dialog(*settings);
    if (runFrameDialog(dialog) == dialogs::IDOK) saver_.save();
  }
}

// The tooltip style must be set before the dialog runs; without loaded settings the dialog keeps
// the style it was built with.
int CMainFrame::runFrameDialog(dialogs::CToolTipDlg& dialog) {
  if (const RootSettings* settings = backend_.rootSettings()) dialog.setAlternativeTooltips(settings->alternativetooltips);
  return dialogs::runDialog(dialog, *dialogRunner_, *prompts_, this);
}

// The closures fill the View by position, so their order must follow the order of its members.
ViewCommands::View CMainFrame::viewCommandsView() {
  return {[this](ViewCommands::Redraw redraw) {
            flowView_->Refresh(redraw == ViewCommands::Redraw::flow ? CFlowView::clearOrdinary : 0);
          },
          [this](bool simpleMode) { setWindowTitle(frameTitle(simpleMode)); },
          [this](RootSettings& settings) {
            dialogs::CLockGuiDlg dialog(settings);
            runFrameDialog(dialog);
          },
          [this](const QString& link) -> std::optional<QString> {
            dialogs::CEditActionNameDlg dialog(0, nullptr, QStringLiteral("Set link for flow"), link,
                                               QStringLiteral("Web address the flow's link opens"));
            // Cancel gives nullopt, while OK on an emptied field gives an empty string; the caller
            // can tell "leave the link" from "remove its text".
            if (runFrameDialog(dialog) != dialogs::IDOK) return std::nullopt;
            return dialog.typed();
          },
          [this](const FlowGroup& flow) -> std::optional<ViewCommands::Background> {
            // The flow is const here: the dialog starts from its picture and stretch setting, and
            // the chosen pair goes back for the caller to apply.
            dialogs::CBackgroundPictureDlg dialog(flow.background, flow.stretchbackground, backend_.flowsFolder(),
                                                  *prompts_);
            if (runFrameDialog(dialog) != dialogs::IDOK) return std::nullopt;
            return ViewCommands::Background{dialog.background(), dialog.stretch()};
          },
          [this](const QString& path, FlowPictureFormat format, FlowPictureWrites::Finished written) {
            flowView_->writePicture(path, format, std::move(written));
          },
          [this](const QString& text) { channel_->messageBox(text, 0, platform::MessageBoxResult::ok); },
          [this] { saver_.save(); }};
}

}  // namespace gui
