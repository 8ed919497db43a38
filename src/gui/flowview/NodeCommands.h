// The commands of the flow elements' menus, without widgets: which menu a
// node gets in the state of processing and of the diagram, and what the
// chosen command asks, refuses and changes in the model (move to flow,
// destinations and virtual actions, delete with the files in work it would
// strand, activation, the fail folder, the dialogs of an element). The view
// shows the menu, hands over what only the diagram knows (the folders
// reached from a box, the arrows that end at one) and carries out the
// diagram's own commands (zoom, straighten arrows, a layout from a node).
// GUI thread only.
#pragma once

#include "gui/flowview/FlowViewReporting.h"
#include "gui/flowview/NodeMenus.h"

#include <QPoint>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

class FlowGroup;
class FlowModel;
class FlowNode;
class FolderNode;
class templateType;

namespace dialogs {
struct ActionSheetHost;
}

namespace gui {

class FlowEdits;
class FrameBackend;

class NodeCommands {
 public:
  struct View {
    // The folders shown as boxes, in box order.
    std::function<std::vector<FolderNode*>()> diagramFolders;
    // The folders a move to another flow takes along: those reached from
    // the node's box (or its parent's) through the arrows; none: no box.
    std::function<std::optional<std::vector<FolderNode*>>(FlowNode&)> reachedFolders;
    // The folder's box has arrows that end at it.
    std::function<bool(const FolderNode&)> linkedInDiagram;
    // Zoom commands: the diagram's zoom in percent after it.
    std::function<int(int command)> zoom;
    // Straighten arrows and a layout with the node as root.
    std::function<void(int command, FlowNode& node)> arrange;
    // The places go into the model and the view lets go of the elements it
    // shows, its items staying (letGo) or going with them (letGoAndEmpty).
    std::function<void()> letGo;
    std::function<void()> letGoAndEmpty;
    std::function<void()> emptyDiagram;
    // The diagram is built from the model again.
    std::function<void()> refresh;
    // The desktop's opener (a file manager on a folder).
    std::function<void(const QUrl&)> openUrl;
    // The document point of the last click in the diagram (a new folder's box goes there).
    std::function<QPoint()> lastClick;
  };

  NodeCommands(FrameBackend& backend, const FlowViewReporting& reporting, FlowEdits& edits, View view);

  // The menu of `node` (none: the empty diagram; `submenu` >= 0 only that
  // popup, `target` the folder a drawn arrow ends at) chosen from by
  // `choose` (0: nothing), its refusal reported, and the command carried
  // out. True when the model changed.
  bool run(FlowNode* node, int submenu, FolderNode* target, const std::function<int(const NodeMenu&)>& choose);
  // One command of the node's menu (`menu` the one it was chosen from).
  bool carryOut(int command, FlowNode* node, const NodeMenu& menu, FolderNode* target);

  // A right click on an arrow: false, and the operator told, while the flow
  // may not be edited.
  bool arrowMenuAllowed();
  // A double click on a template's box: "Select filename template" on it
  // while the flow is editable; true when it ended with OK.
  bool templateDoubleClicked(FlowNode* node);
  // The flow shown may be edited: it is stopped, or processing is off.
  bool editable() const;

 private:
  FlowModel* model() const;
  // The folders some flow uses now (their roles recomputed).
  std::vector<FolderNode*> foldersInUse(FlowModel& model);
  // One rule for every edit that re-points an element: each of `usedBefore`
  // that no flow uses any more is named in a message box, then leaves the
  // flows at once (and Vandrel.XML at the next save).
  void letUnusedFoldersGo(FlowModel& model, const std::vector<FolderNode*>& usedBefore);
  bool moveToFlow(FlowNode& node, FlowGroup& target);
  bool deleteNode(FlowNode& node);
  // The files in work the removal would leave: listed, answered and acted
  // on; true when it may go on.
  bool confirmRemoval(const QString& question, FlowNode& node);
  // "Virtual action" of a folder's menu: a new link to `destination` through the virtual-action dialog.
  bool newVirtualAction(FolderNode& folder, FolderNode* destination);
  // "New Folder" of the destination popups: the folder list on the current destination.
  bool chooseDestination(FlowNode& node);
  // The commands that open a dialog: true when `command` is one of them
  // for the node; `changed` says whether the model changed.
  bool runNodeDialog(FlowNode& node, int command, bool& changed);
  bool selectFailFolder(templateType& fileTemplate, dialogs::ActionSheetHost& host);
  // New folder (none) or Edit of a folder through the folder options sheet;
  // true when it ended with OK.
  bool editFolder(FolderNode* folder);
  bool folderCommand(int command, FolderNode& folder);
  bool templateCommand(int command, templateType& fileTemplate, FolderNode* target);

  FrameBackend& backend_;
  const FlowViewReporting& reporting_;
  FlowEdits& edits_;
  View view_;
  // Where Select Fail Folder starts for a template without a fail folder.
  QString lastFailFolder_;
};

}  // namespace gui
