// The two lower views of the main window: the flow window (the diagram) and
// the configuration window (the flow and folder trees), which FrameViews
// switches; and the simple and the advanced mode of the View popup.
#include "gui/mainframe/CMainFrame.h"

#include "controls/ST_SplitterWnd.h"
#include "gui/flowview/CFlowView.h"
#include "gui/mainframe/FlowTrees.h"

namespace gui {

bool CMainFrame::runViewCommand(int id) {
  if (views_.command(id)) return true;
  if (id == mainSimpleMode || id == mainAdvancedMode) {
    viewCommands_.setSimpleMode(id == mainSimpleMode);
    return true;
  }
  return false;
}

FrameViews::View CMainFrame::viewsView() {
  return {[this] {
            flowView_->stopTimers();
            flowView_->Clear(CFlowView::clearOrdinary, true);
            middle_->togglePane(1);
            middle_->togglePane(0);
            groupView_->refresh();
            folderView_->refreshFolderTree(true);
          },
          [this] {
            middle_->togglePane(0);
            middle_->togglePane(1);
          },
          [this] { flowView_->Refresh(CFlowView::clearOrdinary); }};
}

}  // namespace gui
