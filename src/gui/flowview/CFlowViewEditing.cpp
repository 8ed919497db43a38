// The flow view's editing: the elements under the pointer of a drag, a
// drawn or re-attached arrow and a drop, handed to the edits of the model
// (FlowEdits); the diagram is rebuilt from the model afterwards.
#include "gui/flowview/CFlowView.h"

#include "controls/DiagramItems.h"
#include "model/flow/FolderNode.h"

#include <QCursor>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>

#include <utility>

namespace gui {

void CFlowView::arrowDragging(controls::DiagramArrow* arrow, controls::DiagramBox& origin, const QPointF& point,
                              int handle, bool& allow) {
  diagram_->setGridAlignment(false);
  LinkDrag drag;
  drag.tag = arrow ? static_cast<FlowNode*>(arrow->tag) : nullptr;
  drag.origin = nodeOf(arrow ? arrow->origin() : origin);
  drag.destination = arrow ? nodeOf(arrow->destination()) : nullptr;
  controls::DiagramBox* under = diagram_->boxAt(point);
  drag.target = under ? nodeOf(*under) : nullptr;
  drag.handle = handle;
  allow = edits_.dragAllowed(drag);
}

void CFlowView::mouseReleased() {
  edits_.dragEnded();
  // A box dragged to its place is saved at once, as every completed edit.
  if (std::exchange(boxMoved_, false) && reporting_.saveSettings) {
    storePositions();
    reporting_.saveSettings();
  }
}

void CFlowView::arrowDrawn(controls::DiagramBox& originBox, controls::DiagramBox& targetBox, bool& allow) {
  allow = false;  // the model decides; the diagram is rebuilt from it
  bool arrowThere = false;
  for (const controls::DiagramArrow* arrow : originBox.outgoing()) {
    if (&arrow->destination() == &targetBox) arrowThere = true;
  }
  FlowNode* origin = nodeOf(originBox);
  FlowNode* target = nodeOf(targetBox);
  if (!edits_.arrowDrawn(origin, target, arrowThere)) return;
  // The "Add new action" popup of the template's menu, the target as destination.
  if (doNodeCommand(QCursor::pos(), origin, 3, dynamic_cast<FolderNode*>(target))) postRefresh();
}

void CFlowView::originChanged(controls::DiagramArrow& arrow) {
  edits_.originChanged(static_cast<FlowNode*>(arrow.tag), nodeOf(arrow.origin()), nodeOf(arrow.destination()));
}

void CFlowView::destinationChanged(controls::DiagramArrow& arrow) {
  edits_.destinationChanged(static_cast<FlowNode*>(arrow.tag), nodeOf(arrow.destination()));
}

bool CFlowView::createFlowNode(int commandId, templateType& node, FolderNode* destination) {
  return edits_.createAction(commandId, node, destination);
}

templateType* CFlowView::addFilenameTemplate(FolderNode& folder, filenameTemplateType& definition) {
  return edits_.addFilenameTemplate(folder, definition);
}

bool CFlowView::deleteAction(ActionNodeBase& action) { return edits_.deleteAction(action); }

bool CFlowView::dropFolder(const QString& dropped, const QPointF& documentPoint, int itemsDropped) {
  return edits_.dropFolder(dropped, documentPoint.toPoint(), itemsDropped);
}

int CFlowView::dropFiles(const QStringList& paths, const QPointF& documentPoint) {
  controls::DiagramBox* box = diagram_->boxAt(documentPoint);
  return edits_.dropFiles(paths, box ? nodeOf(*box) : nullptr);
}

void CFlowView::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CFlowView::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty()) return;
  const QPointF point = diagram_->toDocument(diagram_->mapFrom(this, event->position()));
  const QString first = urls.front().toLocalFile();
  if (QFileInfo(first).isDir()) {
    dropFolder(first, point, int(urls.size()));
  } else {
    QStringList files;
    for (const QUrl& url : urls) files << url.toLocalFile();
    dropFiles(files, point);
  }
  event->acceptProposedAction();
}

}  // namespace gui
