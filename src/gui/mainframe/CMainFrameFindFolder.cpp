// The main window's find-folder window: kept by the window, replaced when
// the command comes again; what a chosen result shows is FoundFolder's.
#include "gui/mainframe/CMainFrame.h"

#include "controls/DiagramControl.h"
#include "dialogs/flows/CFindFolderDlg.h"
#include "dialogs/forms/ModelessDialog.h"
#include "gui/flowview/CFlowView.h"
#include "gui/mainframe/FlowTrees.h"
#include "gui/shared/FrameBackend.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/settings/RootSettings.h"

#include <QTreeWidgetItemIterator>

namespace gui {

// Opens the search dialog in a holder that is made once and used again, so a repeated command puts
// a fresh dialog into the same holder. A result chosen there goes to foundFolder_, which acts on
// the diagram or the trees through the closures of foundFolderView. Without a loaded model nothing
// opens.
void CMainFrame::openFindFolder() {
  FlowModel* model = backend_.flowModel();
  if (!model) return;
  if (!findFolder_) findFolder_ = std::make_unique<dialogs::ModelessDialog>();
  auto dialog = std::make_unique<dialogs::CFindFolderDlg>(*model, *prompts_,
                                                         [this](FolderNode& folder) { foundFolder_.show(folder); });
  if (const RootSettings* settings = backend_.rootSettings()) dialog->setAlternativeTooltips(settings->alternativetooltips);
  findFolder_->open(std::move(dialog), *prompts_, this);
}

FoundFolder::View CMainFrame::foundFolderView() {
  return {[this] { return views_.diagramShown(); },
          [this] { flowView_->Clear(CFlowView::clearOrdinary, true); },
          [this] { flowView_->Refresh(CFlowView::clearOrdinary); },
          [this](FolderNode& folder) {
            // A folder without a box in the diagram leaves the selection as it was.
            if (controls::DiagramBox* box = flowView_->boxOf(&folder)) flowView_->diagram().selectOnly(box);
          },
          [this](FlowGroup& flow, FolderNode& folder) {
            groupView_->selectTreeItem(&flow);
            for (QTreeWidgetItemIterator it(folderView_); *it; ++it) {
              // Items are matched by the address of their folder, and the walk ends at the first
              // match. Collapsing comes first because scrollToItem expands the parents of its item
              // again; in the other order the found folder would end up hidden.
              if (CFolderView::elementOf(*it) == &folder) {
                folderView_->collapseAll();
                folderView_->setCurrentItem(*it);
                folderView_->scrollToItem(*it, QAbstractItemView::PositionAtTop);
                break;
              }
            }
          }};
}

}  // namespace gui
