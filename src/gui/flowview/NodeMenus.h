// The context menus of flow elements, as data: which menu a node gets, which
// entries it shows, greys or leaves out, by the state of processing and of
// the node. The flow view shows the menu and carries the chosen command out
// (CFlowView::doNodeCommand); the folder tree uses the same menus.
// GUI thread only (reads the flow tree).
#pragma once

#include <QString>

#include <vector>

class FlowGroup;
class FlowNode;
class FolderNode;

namespace gui {

struct MenuEntry {
  int id = 0;  // 0 for a separator or a popup
  QString text;
  bool enabled = true;
  std::vector<MenuEntry> popup;

  bool isSeparator() const { return id == 0 && text.isEmpty(); }
};

// Commands of the node menus.
enum NodeCommand : int {
  cmdNewFolder = 32840,
  cmdEdit = 32841,
  cmdDelete = 32842,
  cmdAddTemplate = 32801,
  cmdSelectFailFolder = 32802,
  cmdClearIcon = 32803,
  cmdSetIcon = 32804,
  cmdZoomIn = 32891,
  cmdZoomOut = 32892,
  cmdZoomFit = 32893,
  cmdZoomStandard = 32894,
  cmdStraightenArrows = 32895,
  cmdLayoutFromHere = 32898,
  cmdExplore = 32905,
  cmdExploreFailFolder = 32906,
  cmdDeactivate = 32930,
  cmdTemplateOrder = 32932,
  cmdSetDescription = 32936,
  cmdNewDestinationFolder = 100,  // then 101 + i: the i-th folder offered
};

struct NodeMenuState {
  bool guiLocked = false;
  bool processingRuns = false;
  bool simpleMode = false;
  bool diagramShown = true;  // the main window shows the flow diagram
  bool linkTarget = false;   // an arrow was drawn to a folder
  FlowGroup* currentFlow = nullptr;
  std::vector<FlowGroup*> flows;               // every flow, in tab order
  std::vector<FolderNode*> diagramFolders;     // folders with a box, in box order
};

struct NodeMenu {
  QString refusal;  // the status text when no menu is shown (or beside the running menu)
  bool shown = false;
  std::vector<MenuEntry> entries;
  // Folders behind ids 101 + i of the destination popup, and flows behind 1 + index.
  std::vector<FolderNode*> destinations;
};

// The menu of a node (none: the empty diagram). `submenu` >= 0 shows only
// that popup of the menu (3: "Add new action" of a template).
NodeMenu buildNodeMenu(FlowNode* node, const NodeMenuState& state, int submenu = -1);

// Finds an entry by id anywhere in the menu; null when absent.
const MenuEntry* findEntry(const std::vector<MenuEntry>& entries, int id);

}  // namespace gui
