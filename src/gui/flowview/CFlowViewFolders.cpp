// The flow view's folder commands that open the folder options sheet.
#include "gui/flowview/CFlowView.h"

#include "model/flow/FlowModel.h"
#include "model/flow/VirtualAction.h"

#include <vector>

namespace gui {

bool CFlowView::editFolder(FolderNode* folder) {
  FlowModel* m = model();
  if (!m || !reporting_.folderOptions) return false;
  // A page left before Cancel may have deleted virtual actions whose arrows
  // the diagram shows: then it is rebuilt too. Otherwise a cancelled sheet
  // leaves the diagram alone (a rebuild stores the places of boxes placed
  // since the last save).
  const auto links = [folder] {
    std::vector<const void*> list;
    if (folder) {
      for (const auto& link : folder->virtualActions()) list.push_back(link.get());
    }
    return list;
  };
  const std::vector<const void*> linksBefore = links();
  FolderNode* result = reporting_.folderOptions(folder);
  const std::vector<const void*> linksAfter = links();
  if (result && !folder) {
    const QPoint at = snapPointToGrid(lastClick_.toPoint());
    result->flowx = at.x();
    result->flowy = at.y();
    result->getFlowPoint(m->currentFlow);
  }
  if (result || linksAfter != linksBefore) Refresh(clearOrdinary);
  return result != nullptr;
}

}  // namespace gui
