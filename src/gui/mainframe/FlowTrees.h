// The two trees beside the diagram: the flow tree (the root and its flows;
// selecting a flow makes it the current one) and the folder tree (the
// current flow's folders, templates and actions, with the same context menus
// as the diagram). A rebuilt folder tree keeps the items that were open.
// GUI thread only.
#pragma once

#include "gui/presenters/UnconnectedNodes.h"

#include <QImage>
#include <QTreeWidget>

#include <functional>
#include <set>

class FlowGroup;
class FlowModel;
class FlowNode;

namespace gui {

class CFlowView;
class FrameBackend;

// The 16 x 16 picture of a flow in the flow tree: a closed folder, an open
// one while its item is selected.
QImage flowTreePicture(bool selected);

class CGroupView : public QTreeWidget {
 public:
  // `selected`: a flow became the current one (after the model changed).
  CGroupView(FrameBackend& backend, std::function<void(FlowGroup*)> selected, QWidget* parent = nullptr);
  void refresh();
  // Makes the element's item the selected one (as a click would).
  void selectTreeItem(const FlowNode* element);
  // Each flow with an alert (a folder in error, a marked element) shows the
  // alert picture of its tab; the others their flow picture. Reads the flows' atomic flags
  // only; the frame calls it every second.
  void showAlerts();
  // True while the item shows the alert picture.
  static bool showsAlert(const QTreeWidgetItem* item);

 private:
  void onSelectionChanged();

  FrameBackend& backend_;
  std::function<void(FlowGroup*)> selected_;
  bool filling_ = false;
};

class CFolderView : public QTreeWidget {
 public:
  CFolderView(FrameBackend& backend, CFlowView& flowView, QWidget* parent = nullptr);
  // Rebuilds from the current flow (empty without `fill`), keeping open what was open.
  void refreshFolderTree(bool fill);
  // The element an item stands for (null for group and fail-folder items).
  static FlowNode* elementOf(const QTreeWidgetItem* item);
  QTreeWidgetItem* itemOf(const FlowNode* element) const;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void insert(FlowNode& element, QTreeWidgetItem* parent);

  FrameBackend& backend_;
  CFlowView& flowView_;
};

}  // namespace gui
