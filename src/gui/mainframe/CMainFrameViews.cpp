// The two lower views of the main window: the flow window (the diagram) and
// the configuration window (the flow and folder trees), which FrameViews
// switches and selects an error line's element in; and the simple and the advanced mode of the View popup.
#include "gui/mainframe/CMainFrame.h"

#include "controls/DiagramItems.h"
#include "controls/ST_SplitterWnd.h"
#include "gui/flowview/CFlowView.h"
#include "gui/mainframe/FlowTrees.h"
#include "model/flow/FlowGroup.h"

namespace gui {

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
          [this] { flowView_->Refresh(CFlowView::clearOrdinary); }, [this] { refreshFlowView(); },
          [this](const FlowNode& element) {
            controls::DiagramBox* box = flowView_->boxOf(&element);
            if (box) flowView_->diagram().selectOnly(box);
            return box != nullptr;
          },
          [this](const FlowNode& element) {
            controls::DiagramArrow* arrow = flowView_->arrowOf(&element);
            if (!arrow) return false;
            flowView_->diagram().selectOnly(nullptr);
            arrow->setSelected(true);
            arrow->ensureVisible();
            return true;
          },
          [this](FlowGroup& flow, const FlowNode& element) {
            groupView_->selectTreeItem(&flow);
            folderView_->refreshFolderTree(true);
            if (QTreeWidgetItem* item = folderView_->itemOf(&element)) folderView_->setCurrentItem(item);
          }};
}

}  // namespace gui
