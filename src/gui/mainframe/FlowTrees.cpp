/*
 * Fills a tree of flows and a tree of the current flow's elements from the model, and turns clicks
 * in them into a change of flow or a diagram command. An item that stands for an element carries
 * the element's address in a data role; selection, alert marks and the reopening of branches find
 * their items by comparing these addresses. Picking a flow sets the model's current flow first and
 * calls the frame's callback afterwards. A refresh deletes the old items, so what must survive it
 * is remembered as elements, not as items.
 */
#include "gui/mainframe/FlowTrees.h"

#include "actions/ActionNode.h"
#include "app/Logs.h"
#include "gui/flowview/CFlowView.h"
#include "gui/flowview/DiagramAnimation.h"
#include "gui/shared/FrameBackend.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"
#include "model/flow/VirtualAction.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QPainter>

namespace gui {

namespace flowtrees {

constexpr int elementRole = Qt::UserRole + 1;
constexpr int alertRole = Qt::UserRole + 2;

// The parameter type turns each pointer into a FlowNode pointer before its address is stored,
// which is the type elementOf casts back to. The item does not own the element, and the address
// may outlive it.
void setElement(QTreeWidgetItem& item, const FlowNode* element) {
  item.setData(0, elementRole, QVariant::fromValue(reinterpret_cast<quintptr>(element)));
}

// Looks at the ancestors only: a top-level item counts as shown, and whether the item itself is
// open plays no part.
bool shownInTree(const QTreeWidgetItem* item) {
  for (const QTreeWidgetItem* up = item->parent(); up; up = up->parent()) {
    if (!up->isExpanded()) return false;
  }
  return true;
}

void prepare(QTreeWidget& tree) {
  tree.setHeaderHidden(true);
  tree.setColumnCount(1);
  // A long folder path widens the column and the tree scrolls sideways,
  // instead of cutting the path at the pane's edge.
  tree.header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  tree.header()->setStretchLastSection(false);
  tree.setSelectionMode(QAbstractItemView::SingleSelection);
  tree.setDragDropMode(QAbstractItemView::NoDragDrop);
}

// Qt picks the pixmap by the item's state, so no code here has to swap pictures when the selection
// moves.
QIcon flowIcon() {
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(flowTreePicture(false)), QIcon::Normal);
  icon.addPixmap(QPixmap::fromImage(flowTreePicture(true)), QIcon::Selected);
  return icon;
}

}  // namespace flowtrees

// Outlines lie on half coordinates so that the pen of width 1 covers whole pixels.
QImage flowTreePicture(bool selected) {
  QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor body(0xE8, 0xB8, 0x30);
  p.setPen(QPen(body.darker(160), 1));
  p.setBrush(body.darker(115));
  p.drawRoundedRect(QRectF(1.5, 2.5, 6, 3), 1, 1);  // the tab
  p.drawRect(QRectF(1.5, 4.5, 13, 9));               // the back
  p.setBrush(body);
  if (selected) {
    // The front folded open.
    p.drawPolygon(QPolygonF({QPointF(3.5, 7.5), QPointF(15.5, 7.5), QPointF(13.5, 13.5), QPointF(1.5, 13.5)}));
  } else {
    p.drawRect(QRectF(1.5, 6.5, 13, 7));
  }
  return image;
}

// ---------------------------------------------------------------- flow tree

CGroupView::CGroupView(FrameBackend& backend, std::function<void(FlowGroup*)> selected, QWidget* parent)
    : QTreeWidget(parent), backend_(backend), selected_(std::move(selected)) {
  flowtrees::prepare(*this);
  setRootIsDecorated(false);
  connect(this, &QTreeWidget::itemSelectionChanged, this, [this] { onSelectionChanged(); });
}

void CGroupView::refresh() {
  FlowModel* model = backend_.flowModel();
  // Keeps onSelectionChanged quiet while clear() and the new items may change the selection;
  // otherwise a refresh could switch flows.
  filling_ = true;
  clear();
  if (model) {
    auto* root = new QTreeWidgetItem(this, {model->root().name});
    flowtrees::setElement(*root, &model->root());
    for (FlowGroup* flow : model->flows()) {
      auto* item = new QTreeWidgetItem(root, {flow->name});
      flowtrees::setElement(*item, flow);
      item->setIcon(0, flowtrees::flowIcon());
      item->setToolTip(0, flow->getInfoText());
    }
    // The root has no expand arrow (setRootIsDecorated above), so it is opened here.
    root->setExpanded(true);
  }
  filling_ = false;
  // The signal is live again here, but onSelectionChanged returns because this flow is already the
  // current one.
  if (model && model->currentFlow) selectTreeItem(model->currentFlow);
  // Must follow the fill: new items start with the flow picture and no alert mark.
  showAlerts();
}

void CGroupView::showAlerts() {
  FlowModel* model = backend_.flowModel();
  if (!model || topLevelItemCount() == 0) return;
  // Items are matched against the model's flows: a flow removed since the
  // last refresh is never read through its item.
  const std::vector<FlowGroup*> flows = model->flows();
  QTreeWidgetItem* root = topLevelItem(0);
  for (int i = 0; i < root->childCount(); ++i) {
    QTreeWidgetItem* item = root->child(i);
    const auto flow = std::find(flows.begin(), flows.end(), CFolderView::elementOf(item));
    if (flow == flows.end()) continue;
    const bool alerted = (*flow)->hasAlert();
    // Called every second, so the icon is replaced only when the alert state differs from the one
    // stored in the item.
    if (showsAlert(item) == alerted) continue;
    item->setData(0, flowtrees::alertRole, alerted);
    item->setIcon(0, alerted ? QIcon(QPixmap::fromImage(tabStateImage(3))) : flowtrees::flowIcon());
  }
}

// An item whose role was never set reads as false, as does a null item.
bool CGroupView::showsAlert(const QTreeWidgetItem* item) { return item && item->data(0, flowtrees::alertRole).toBool(); }

// Goes through the normal selection signal, so choosing another flow here also makes it the
// current one. Without a matching item the selection stays as it is.
void CGroupView::selectTreeItem(const FlowNode* element) {
  for (QTreeWidgetItemIterator it(this); *it; ++it) {
    if (CFolderView::elementOf(*it) == element) {
      setCurrentItem(*it);
      return;
    }
  }
}

void CGroupView::onSelectionChanged() {
  if (filling_) return;
  FlowModel* model = backend_.flowModel();
  const QList<QTreeWidgetItem*> chosen = selectedItems();
  if (!model || chosen.isEmpty()) return;
  auto* flow = dynamic_cast<FlowGroup*>(CFolderView::elementOf(chosen.front()));
  // The root is no flow to show, and while processing runs the current flow stays, although the
  // tree already highlights the clicked item.
  if (!flow || flow == &model->root() || backend_.schedulerRunning() || flow == model->currentFlow) return;
  // Cleans up the flow being left, so it has to run before currentFlow changes.
  if (model->currentFlow) removeUnconnectedNodes(*model->currentFlow);
  model->currentFlow = flow;
  if (selected_) selected_(flow);
}

// ---------------------------------------------------------------- folder tree

CFolderView::CFolderView(FrameBackend& backend, CFlowView& flowView, QWidget* parent)
    : QTreeWidget(parent), backend_(backend), flowView_(flowView) {
  debugLog("CFolderView::OnCreate");
  flowtrees::prepare(*this);
}

// Group and fail-folder items never had the role set; the missing value reads as 0 and so becomes
// null. The result may point to an element that is gone: compare it first, and read through it
// only when the element is known to exist.
FlowNode* CFolderView::elementOf(const QTreeWidgetItem* item) {
  return item ? reinterpret_cast<FlowNode*>(item->data(0, flowtrees::elementRole).value<quintptr>()) : nullptr;
}

QTreeWidgetItem* CFolderView::itemOf(const FlowNode* element) const {
  for (QTreeWidgetItemIterator it(const_cast<CFolderView*>(this)); *it; ++it) {
    if (elementOf(*it) == element) return *it;
  }
  return nullptr;
}

// Adds the element and, recursively, what lies below it. A folder ignores `parent` and becomes a
// top-level item, even when it is found beneath another element. An element that is neither
// folder, template nor action gets no item; its children are attached to `parent` instead.
void CFolderView::insert(FlowNode& element, QTreeWidgetItem* parent) {
  QTreeWidgetItem* item = nullptr;
  if (auto* folder = dynamic_cast<FolderNode*>(&element)) {
    item = new QTreeWidgetItem(this, {folder->path()});
  } else if (auto* t = dynamic_cast<templateType*>(&element)) {
    item = new QTreeWidgetItem(parent, {t->name});
    QTreeWidgetItem* waiting = nullptr;
    QTreeWidgetItem* immediate = nullptr;
    for (ActionNodeBase* action : t->actions()) {
      // A reference to one of the two pointers, so the group made below is remembered for the next
      // action. Two waiting actions and one immediate action give two groups, the first with two
      // items.
      QTreeWidgetItem*& group = action->waitsForStatusBeforeMove() ? waiting : immediate;
      if (!group) {
        group = new QTreeWidgetItem(item, {action->waitsForStatusBeforeMove() ? QStringLiteral("Wait for status")
                                                                              : QStringLiteral("Process immediately")});
      }
      insert(*action, group);
    }
    if (waiting) waiting->setExpanded(true);
    if (immediate) immediate->setExpanded(true);
    if (!t->failfolder.isEmpty()) {
      auto* fail = new QTreeWidgetItem(item, {QStringLiteral("Fail Folder")});
      new QTreeWidgetItem(fail, {t->failfolder});
    }
    flowtrees::setElement(*item, &element);
    item->setToolTip(0, element.getInfoText());
    // Leaves before the general loop at the end: a template's actions are already placed in their
    // groups.
    return;
  } else if (dynamic_cast<ActionNodeBase*>(&element)) {
    // The text is the action's own label, else its display name, else the plain node name for an
    // action that is not an ActionNode.
    const auto* action = dynamic_cast<const actions::ActionNode*>(&element);
    const QString label = action && !action->label.isEmpty() ? action->label
                          : action                            ? QString::fromUtf8(action->displayName())
                                                              : element.name;
    item = new QTreeWidgetItem(parent, {label});
  } else {
    for (FlowNode* child : element.children()) insert(*child, parent);
    return;
  }
  flowtrees::setElement(*item, &element);
  item->setToolTip(0, element.getInfoText());
  for (FlowNode* child : element.children()) insert(*child, item);
}

// Elements noted before clear() serve only as keys to compare with, so one that has been deleted
// meanwhile is simply not found again.
void CFolderView::refreshFolderTree(bool fill) {
  FlowModel* model = backend_.flowModel();
  const FlowNode* selected = currentItem() ? elementOf(currentItem()) : nullptr;
  // The elements whose items are visible now come back visible.
  std::set<const FlowNode*> shown;
  for (QTreeWidgetItemIterator it(this); *it; ++it) {
    if (elementOf(*it) && flowtrees::shownInTree(*it)) shown.insert(elementOf(*it));
  }
  setUpdatesEnabled(false);
  clear();
  if (fill && model && model->currentFlow) {
    for (FlowNode* child : model->currentFlow->children()) insert(*child, nullptr);
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
      if (!shown.count(elementOf(*it))) continue;
      // Opens the ancestors, not the item itself. If a folder was open with its templates closed,
      // the templates were noted and the folder opens again; their actions were not noted, so the
      // templates stay closed.
      for (QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent()) up->setExpanded(true);
    }
    if (QTreeWidgetItem* item = itemOf(selected)) setCurrentItem(item);
  }
  setUpdatesEnabled(true);
}

// A click beside the items passes a null node to the command. After a command that reports true,
// `node` may no longer exist, so it is used only to look up its item in the rebuilt tree.
void CFolderView::contextMenuEvent(QContextMenuEvent* event) {
  FlowNode* node = elementOf(itemAt(event->pos()));
  if (flowView_.doNodeCommand(event->globalPos(), node)) {
    flowView_.Refresh(CFlowView::clearOrdinary);
    refreshFolderTree(true);
    if (QTreeWidgetItem* item = itemOf(node)) setCurrentItem(item);
  }
}

}  // namespace gui
