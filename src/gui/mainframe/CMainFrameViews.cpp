// The two lower views of the main window: the flow window (the diagram) and
// the configuration window (the flow and folder trees), switched by the
// commands of the same ids, which have no menu item; and the simple and
// the advanced mode of the View popup.
#include "gui/mainframe/CMainFrame.h"

#include "app/Logs.h"
#include "controls/ST_SplitterWnd.h"
#include "gui/flowview/CFlowView.h"
#include "gui/mainframe/FlowTrees.h"
#include "gui/mainframe/FrameBackend.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FlowModel.h"

namespace gui {

bool CMainFrame::runViewCommand(int id) {
  if (id == configurationWindowMode) {
    if (viewMode_ != configurationWindowMode) showConfigurationWindow();
    return true;
  }
  if (id == flowWindowMode) {
    if (viewMode_ != flowWindowMode) showFlowWindow();
    return true;
  }
  if (id == mainSimpleMode || id == mainAdvancedMode) {
    viewCommands_.setSimpleMode(id == mainSimpleMode);
    return true;
  }
  return false;
}

void CMainFrame::showConfigurationWindow() {
  debugLog("switching to configuration window");
  flowView_->stopTimers();
  flowView_->Clear(CFlowView::clearOrdinary, true);
  middle_->togglePane(1);
  middle_->togglePane(0);
  groupView_->refresh();
  folderView_->refreshFolderTree(true);
  viewMode_ = configurationWindowMode;
}

void CMainFrame::showFlowWindow() {
  debugLog("switching to flow window");
  FlowModel* model = backend_.flowModel();
  if (model && model->currentFlow) removeUnconnectedNodes(*model->currentFlow);
  middle_->togglePane(0);
  middle_->togglePane(1);
  viewMode_ = flowWindowMode;
  flowView_->Refresh(CFlowView::clearOrdinary);
}

}  // namespace gui
