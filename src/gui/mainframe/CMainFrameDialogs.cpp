// The main window's commands of the View and Flow popups; their dialogs run
// through the window's dialog runner and prompts.
#include "gui/mainframe/CMainFrame.h"

#include "app/CWException.h"
#include "dialogs/CAutoLayoutDlg.h"
#include "dialogs/CEditActionNameDlg.h"
#include "dialogs/CLockGuiDlg.h"
#include "dialogs/DialogForm.h"
#include "dialogs/Prompts.h"
#include "dialogs/WebLink.h"
#include "dialogs/tools/CBackgroundPictureDlg.h"
#include "gui/flowview/CFlowView.h"
#include "gui/mainframe/FrameBackend.h"
#include "model/flow/FlowGroup.h"
#include "model/settings/RootSettings.h"
#include "model/settings/SettingsFile.h"

#include <QDir>

namespace gui {

bool CMainFrame::runDialogCommand(int id, FlowGroup* flow) {
  switch (id) {
    case mainLockGui:
      lockGui();
      return true;
    case mainOptions:
      optionsCommands_.openOptions();
      return true;
    case mainInstall:
      runInstall();
      return true;
    case mainSetLink:
      if (flow) setFlowLink(*flow);
      return true;
    case mainGotoLink:
      if (flow) gotoFlowLink(*flow);
      return true;
    case mainSetDescription:
      if (flow) describeFlow(*flow);
      return true;
    case mainInsertBackground:
      if (flow) insertBackgroundPicture(*flow);
      return true;
    case mainAutoLayout:
      flowView_->autoLayout();
      return true;
    case mainAutoLayoutOptions:
      if (RootSettings* settings = backend_.rootSettings()) {
        dialogs::CAutoLayoutDlg dialog(*settings);
        runFrameDialog(dialog);
      }
      return true;
    case mainUndoAutoLayout:
      flowView_->undoAutoLayout();
      return true;
    case mainSaveFlowPicture:
      if (flow) saveFlowPicture(*flow);
      return true;
    case mainFindFolder:
      openFindFolder();
      return true;
    case mainShowActionNames:
    case mainUseAnimation:
    case mainShowTemplatesWhenStarted:
    case mainShowItemDescriptions:
      toggleDiagramSetting(id);
      return true;
    default:
      return false;
  }
}

int CMainFrame::runFrameDialog(dialogs::CToolTipDlg& dialog) {
  if (const RootSettings* settings = backend_.rootSettings()) dialog.setAlternativeTooltips(settings->alternativetooltips);
  return dialogs::runDialog(dialog, *dialogRunner_, *prompts_, this);
}

void CMainFrame::toggleDiagramSetting(int id) {
  RootSettings* settings = backend_.rootSettings();
  if (!settings) return;
  switch (id) {
    case mainShowActionNames:
      settings->showactionnames = !settings->showactionnames;
      break;
    case mainUseAnimation:
      settings->flowanimation = !settings->flowanimation;
      break;
    case mainShowTemplatesWhenStarted:
      settings->flowshowtemplates = !settings->flowshowtemplates;
      break;
    default:
      // Descriptions show at the next hover: nothing to redraw.
      settings->showitemdescription = !settings->showitemdescription;
      return;
  }
  flowView_->Refresh(0);
}

void CMainFrame::lockGui() {
  RootSettings* settings = backend_.rootSettings();
  if (!settings) return;
  if (settings->guilockpassword.isEmpty()) throwW("Please enter a password under options, miscellaneous setting");
  const bool wasLocked = settings->guilocked;
  dialogs::CLockGuiDlg dialog(*settings);
  runFrameDialog(dialog);
  // The diagram takes edits again, or refuses them, at once; a cancelled
  // dialog changes nothing (a rebuild would place unplaced boxes).
  if (settings->guilocked != wasLocked) flowView_->Refresh(0);
}

void CMainFrame::setFlowLink(FlowGroup& flow) {
  dialogs::CEditActionNameDlg dialog(0, nullptr, QStringLiteral("Set link for flow"), flow.link);
  if (runFrameDialog(dialog) == dialogs::IDOK) {
    flow.link = dialogs::storedLink(dialog.typed());
  }
}

void CMainFrame::gotoFlowLink(const FlowGroup& flow) {
  if (flow.link.isEmpty()) return;
  // Links come from imported flows too: only web addresses are opened.
  if (!dialogs::isWebLink(flow.link)) throwW("Only http and https links can be opened");
  prompts_->openUrl(flow.link);
}

void CMainFrame::insertBackgroundPicture(FlowGroup& flow) {
  if (!backend_.settingsFile()) return;
  dialogs::CBackgroundPictureDlg dialog(flow.background, flow.stretchbackground, backend_.flowsFolder(), *prompts_);
  if (runFrameDialog(dialog) != dialogs::IDOK) return;
  // No lock: while the window is open the settings writer runs on this
  // thread (a worker's save is sent here), the only one that edits flows.
  flow.background = dialog.background();
  flow.stretchbackground = dialog.stretch();
  flowView_->Refresh(CFlowView::clearOrdinary);
}

void CMainFrame::saveFlowPicture(const FlowGroup& flow) {
  const QString suggested = QDir(backend_.flowsFolder()).filePath(flowPictureName(flow.name));
  std::optional<QString> path =
      prompts_->chooseSaveFile(QStringLiteral("Save picture of flow"), QStringLiteral("PNG (*.png);;SVG (*.svg)"), suggested);
  if (!path) return;
  controls::DiagramControl& diagram = flowView_->diagram();
  const bool written =
      flowPictureFormat(*path) == FlowPictureFormat::svg ? diagram.exportSvg(*path) : diagram.exportPng(*path);
  if (!written) throwW("Could not write picture %s", *path);
}

}  // namespace gui
