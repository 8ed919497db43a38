// The flow view's node commands: the context menus of flow elements and
// what their entries do to the model.
#include "gui/flowview/CFlowView.h"

#include "actions/ActionNode.h"
#include "controls/DiagramItems.h"
#include "dialogs/FolderShell.h"
#include "model/flow/ActionShift.h"
#include "gui/mainframe/FileListAnswer.h"
#include "gui/mainframe/FrameBackend.h"
#include "model/flow/AffectedFiles.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"
#include "model/settings/RootSettings.h"
#include "model/flow/TemplateNode.h"
#include "model/flow/VirtualAction.h"

#include <QCursor>
#include <QDesktopServices>
#include <QMenu>
#include <QUrl>

#include <set>
#include <utility>

namespace gui {

namespace flowcommands {

void fill(QMenu& menu, const std::vector<MenuEntry>& entries) {
  for (const MenuEntry& entry : entries) {
    if (entry.isSeparator()) {
      menu.addSeparator();
    } else if (!entry.popup.empty() || entry.id == 0) {
      QMenu* sub = menu.addMenu(entry.text);
      sub->setEnabled(entry.enabled);
      fill(*sub, entry.popup);
    } else {
      QAction* action = menu.addAction(entry.text);
      action->setData(entry.id);
      action->setEnabled(entry.enabled);
    }
  }
}

}  // namespace flowcommands

int CFlowView::chooseFromMenu(const NodeMenu& menu, const QPoint& screenPoint) {
  // The menu runs inside the clicked item's event: a rebuild asked for
  // meanwhile (code 16 from a worker) would delete that item under it, so it
  // waits until the menu is closed.
  menuOpen_ = true;
  int command = 0;
  if (reporting_.chooseCommand) {
    command = reporting_.chooseCommand(menu);
  } else {
    QMenu popup;
    flowcommands::fill(popup, menu.entries);
    const QAction* chosen = popup.exec(screenPoint);
    command = chosen ? chosen->data().toInt() : 0;
  }
  menuOpen_ = false;
  if (std::exchange(refreshAfterMenu_, false)) postRefresh();
  return command;
}

void CFlowView::boxClicked(controls::DiagramBox& box, Qt::MouseButton button, const QPointF& point) {
  lastClick_ = point;
  if (button != Qt::RightButton) return;
  if (doNodeCommand(QCursor::pos(), nodeOf(box))) postRefresh();
}

void CFlowView::boxDoubleClicked(controls::DiagramBox& box) {
  auto* t = dynamic_cast<templateType*>(nodeOf(box));
  auto* folder = t ? dynamic_cast<FolderNode*>(t->parent) : nullptr;
  if (!folder || !editable() || !reporting_.selectTemplate) return;
  if (reporting_.selectTemplate(*folder, t)) postRefresh();
}

void CFlowView::arrowClicked(controls::DiagramArrow& arrow, Qt::MouseButton button, const QPointF&) {
  if (button != Qt::RightButton || !arrow.tag) return;
  if (!editable()) {
    report(QStringLiteral("You must disconnect or stop the flow to edit it"));
    return;
  }
  if (doNodeCommand(QCursor::pos(), static_cast<FlowNode*>(arrow.tag))) postRefresh();
}

void CFlowView::backgroundClicked(Qt::MouseButton button, const QPointF& point) {
  lastClick_ = point;
  if (button == Qt::RightButton && doNodeCommand(QCursor::pos(), nullptr)) postRefresh();
}

bool CFlowView::doNodeCommand(const QPoint& screenPoint, FlowNode* node, int submenu, FolderNode* target) {
  FlowModel* m = model();
  RootSettings* s = settings();
  if (!m || !s) return false;
  NodeMenuState state;
  state.guiLocked = backend_.guiLocked();
  state.processingRuns = backend_.schedulerRunning();
  state.simpleMode = s->simplemode;
  state.linkTarget = target != nullptr;
  state.currentFlow = m->currentFlow;
  state.flows = m->flows();
  for (FlowNode* boxed : boxList_) {
    if (boxed->type == nodeTypeFolder) state.diagramFolders.push_back(static_cast<FolderNode*>(boxed));
  }
  const NodeMenu menu = buildNodeMenu(node, state, submenu);
  if (!menu.refusal.isEmpty()) report(menu.refusal);
  if (!menu.shown || menu.entries.empty()) return false;
  const int command = chooseFromMenu(menu, screenPoint);
  if (command == 0) return false;
  if (command >= 1 && command <= 99) {
    if (!node || std::size_t(command - 1) >= state.flows.size()) return false;
    return moveToFlow(*node, *state.flows[std::size_t(command - 1)]);
  }
  if (command > cmdNewDestinationFolder && std::size_t(command - cmdNewDestinationFolder - 1) < menu.destinations.size()) {
    FolderNode* chosen = menu.destinations[std::size_t(command - cmdNewDestinationFolder - 1)];
    if (auto* action = dynamic_cast<actions::ActionNode*>(node)) {
      action->destinationFolder = chosen;
    } else if (auto* folder = dynamic_cast<FolderNode*>(node)) {
      return newVirtualAction(*folder, chosen);
    }
    return true;
  }
  if (command == cmdNewDestinationFolder && node) return chooseDestination(*node);
  switch (command) {
    case cmdZoomIn: diagram_->zoomIn(); break;
    case cmdZoomOut: diagram_->zoomOut(); break;
    case cmdZoomFit: diagram_->zoomToFit(); break;
    case cmdZoomStandard: diagram_->setZoomPercent(100); break;
    default: break;
  }
  if (command >= cmdZoomIn && command <= cmdZoomStandard) {
    s->zoomfactor = std::int16_t(diagram_->zoomPercent());
    return false;
  }
  if (command == cmdDelete && node) return deleteNode(*node);
  if (command == cmdNewFolder && !node) return editFolder(nullptr);
  if (command == cmdEdit && node && node->type == nodeTypeFolder) return editFolder(static_cast<FolderNode*>(node));
  if (auto* link = dynamic_cast<virtualAction*>(node); link && command == cmdEdit) {
    FolderNode* source = link->source();
    return source && reporting_.editVirtualAction && reporting_.editVirtualAction(*source, link, nullptr);
  }
  if (bool changed = false; node && runNodeDialog(*node, command, changed)) return changed;
  if (auto* folder = dynamic_cast<FolderNode*>(node)) {
    switch (command) {
      case cmdAddTemplate:
        if (folder->getFlow() && folder->getFlow() != m->currentFlow) {
          if (reporting_.messageBox) {
            reporting_.messageBox(QStringLiteral("Folder belongs to flow %1, you must add templates there").arg(folder->getFlow()->name));
          }
          return false;
        }
        return reporting_.selectTemplate && reporting_.selectTemplate(*folder, nullptr);
      case cmdTemplateOrder: return reporting_.orderTemplates && reporting_.orderTemplates(*folder);
      case cmdStraightenArrows:
        if (controls::DiagramBox* box = boxOf(folder)) {
          for (controls::DiagramArrow* arrow : box->incoming()) arrow->straighten();
        }
        for (const auto& link : folder->virtualActions()) {
          if (controls::DiagramArrow* arrow = arrowOf(link.get())) arrow->straighten();
        }
        return false;
      case cmdLayoutFromHere: layoutFromNode(*folder); return false;
      case cmdExplore: QDesktopServices::openUrl(dialogs::folderShellUrl(*folder)); return false;
      case cmdDeactivate: folder->settings.deactivated = !folder->settings.deactivated; return true;
      default: return false;
    }
  }
  if (auto* t = dynamic_cast<templateType*>(node)) {
    switch (command) {
      case cmdStraightenArrows:
        if (controls::DiagramBox* box = boxOf(t)) {
          for (controls::DiagramArrow* arrow : box->outgoing()) arrow->straighten();
        }
        return false;
      case cmdExploreFailFolder: QDesktopServices::openUrl(QUrl::fromLocalFile(t->failfolder)); return false;
      case cmdEdit: {
        auto* folder = dynamic_cast<FolderNode*>(t->parent);
        return folder && reporting_.selectTemplate && reporting_.selectTemplate(*folder, t);
      }
      case cmdSelectFailFolder:
      case cmdSetDescription: return false;
      default: return createFlowNode(command, *t, target);
    }
  }
  return false;
}

void CFlowView::collectSubtree(std::vector<FlowNode*>& list, controls::DiagramBox& box, bool move) {
  FlowNode* node = nodeOf(box);
  if (!node) return;
  if (node->type == nodeTypeQuorvaneBox && !move) {
    if (!box.incoming().empty() && box.incoming().front()->tag) list.push_back(static_cast<FlowNode*>(box.incoming().front()->tag));
    return;
  }
  if (node->visitMark) return;
  node->visitMark = true;
  if (!move || (node->type == nodeTypeFolder && static_cast<FolderNode*>(node)->getFlow())) list.push_back(node);
  for (controls::DiagramArrow* arrow : box.outgoing()) collectSubtree(list, arrow->destination(), move);
  for (controls::DiagramArrow* arrow : box.incoming()) collectSubtree(list, arrow->origin(), move);
}

namespace flowcommands {

void clearVisitMarks(FlowModel& model) {
  for (const auto& folder : model.folders()) {
    folder->visitMark = false;
    for (FlowNode* t : folder->children()) {
      t->visitMark = false;
      for (FlowNode* action : t->children()) action->visitMark = false;
    }
  }
}

}  // namespace flowcommands

bool CFlowView::moveToFlow(FlowNode& node, FlowGroup& target) {
  FlowModel* m = model();
  controls::DiagramBox* box = boxOf(&node);
  if (!box && node.parent) box = boxOf(node.parent);
  if (!box || !m->currentFlow) return false;
  flowcommands::clearVisitMarks(*m);
  std::vector<FlowNode*> folders;
  collectSubtree(folders, *box, true);
  FlowGroup* current = m->currentFlow;
  Clear(clearOrdinary, true);
  for (FlowNode* moved : folders) {
    auto* folder = static_cast<FolderNode*>(moved);
    const bool ownedHere = folder->getFlow() == current;
    takeChild(*current, folder);
    FlowNode* ownFlow = folder->parent;
    addFlowNode(target, *folder);
    // A folder only shown here keeps the flow it belongs to.
    if (!ownedHere && ownFlow) folder->parent = ownFlow;
    if (ownedHere) folder->flowLink = &target;
  }
  return true;
}

bool CFlowView::deleteNode(FlowNode& node) {
  FlowModel* m = model();
  QString name = node.name;
  if (auto* action = dynamic_cast<actions::ActionNode*>(&node)) {
    name = action->label.isEmpty() ? QString::fromUtf8(action->displayName()) : action->label;
  }
  QString question = QStringLiteral("Delete item : \"%1\"?").arg(name);
  auto* folder = dynamic_cast<FolderNode*>(&node);
  if (folder && folder->getFlow() && folder->getFlow() != m->currentFlow) {
    controls::DiagramBox* box = boxOf(folder);
    const bool linked = box && !box->incoming().empty();
    question = QStringLiteral("Remove %1 from this flow?%2")
                   .arg(folder->path(), linked ? QStringLiteral(" All actions and virtual actions connected to folder will be deleted")
                                               : QString());
  }
  if (!confirmRemoval(question, node)) return false;
  if (auto* action = dynamic_cast<ActionNodeBase*>(&node)) {
    if (!deleteAction(*action)) return false;
    backend_.failOrphanedWaitFiles();
    return true;
  }
  Clear(clearOrdinary, false);
  if (auto* link = dynamic_cast<virtualAction*>(&node)) {
    if (FolderNode* source = link->source()) source->removeLink(link);  // the returned link ends here
  } else {
    removeFlowNode(*m, node, m->currentFlow, folder != nullptr);
    backend_.failOrphanedWaitFiles();
  }
  diagram_->clear();
  return true;
}

bool CFlowView::newVirtualAction(FolderNode& folder, FolderNode* destination) {
  if (folder.virtualActions().size() >= FolderNode::maxVirtualActions) return false;
  return reporting_.editVirtualAction && reporting_.editVirtualAction(folder, nullptr, destination);
}

bool CFlowView::chooseDestination(FlowNode& node) {
  auto* action = dynamic_cast<actions::ActionNode*>(&node);
  auto* folder = dynamic_cast<FolderNode*>(&node);
  if (!reporting_.chooseFolder || (!action && !folder)) return false;
  FolderNode* chosen = reporting_.chooseFolder(action ? action->destinationFolder : nullptr);
  if (!chosen) return false;
  // A folder has no destination of its own: the chosen folder becomes the end of a new virtual action.
  if (folder) return newVirtualAction(*folder, chosen);
  action->destinationFolder = chosen;
  return true;
}

bool CFlowView::confirmRemoval(const QString& question, FlowNode& node) {
  FlowModel* m = model();
  AffectedFiles affected;
  bool keepPossible = false;
  if (auto* action = dynamic_cast<ActionNodeBase*>(&node)) {
    auto* fileTemplate = dynamic_cast<templateType*>(action->parent);
    // Asked before the files are touched: the delete would refuse later.
    if (!fileTemplate || edits_.actionsInUse(*fileTemplate)) return false;
    const int index = actionIndexIn(*fileTemplate, *action);
    if (index < 0) return false;
    affected = listActionFiles(*m, *fileTemplate, index);
    // Behind another action the files can go on with the next one.
    keepPossible = index + 1 < int(fileTemplate->actions().size());
  } else if (!dynamic_cast<virtualAction*>(&node)) {
    affected = listAffectedFiles(*m, node, m->currentFlow);
  }
  if (affected.heldByWorker) {
    report(QStringLiteral("Files of \"%1\" are being processed: delete it when they are done").arg(node.name));
    return false;
  }
  if (affected.files.empty()) return !reporting_.confirm || reporting_.confirm(question);
  const int answer = reporting_.fileList ? reporting_.fileList(question, affected, keepPossible) : 0;
  return removalMayGoOn(answer, affected, node, *m, backend_);
}

void CFlowView::layoutFromNode(FlowNode& node) {
  FlowModel* m = model();
  controls::DiagramBox* box = boxOf(&node);
  if (!box) return;
  flowcommands::clearVisitMarks(*m);
  std::vector<FlowNode*> subtree;
  collectSubtree(subtree, *box, false);
  const QPoint before = box->bounds().topLeft().toPoint();
  autoLayout(box);
  Clear(clearKeepAll, true);
  const QPoint offset = before - QPoint(node.flowx, node.flowy);
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
    FlowNode* element = *it;
    if (element->type == nodeTypeFolder) savePoints(*element, clearDropPoints);
    element->flowx += offset.x();
    element->flowy += offset.y();
    if (element->type == nodeTypeFolder) static_cast<FolderNode*>(element)->getFlowPoint(m->currentFlow);
  }
  Refresh(clearKeepAll);
}

}  // namespace gui
