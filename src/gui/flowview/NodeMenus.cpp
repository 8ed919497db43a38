/*
 * Turns a node and the state of processing into a tree of menu entries, without showing anything.
 * buildNodeMenu refuses under a locked GUI, has the helpers below build the basic entries for the
 * node, clears them or keeps a short folder menu while the flow runs, then appends the flow and
 * destination popups and cuts the result down to one popup when asked. The helpers find entries by
 * command id at any depth. Positions count as well: templateMenu and the submenu argument address
 * entries by index, so reordering a menu changes what they reach.
 */
#include "gui/flowview/NodeMenus.h"

#include "actions/ActionNode.h"
#include "gui/flowview/FlowDiagramRules.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FolderNode.h"
#include "model/flow/TemplateNode.h"
#include "model/flow/VirtualAction.h"

#include <algorithm>

namespace gui {

namespace nodemenus {

MenuEntry item(int id, const char* text) { return {id, QString::fromUtf8(text), true, {}}; }
MenuEntry separator() { return {}; }
MenuEntry popup(const char* text, std::vector<MenuEntry> entries) { return {0, QString::fromUtf8(text), true, std::move(entries)}; }

// Clears the id at this level first, then in the popups that are left. Id 0 would take out every
// separator and popup, since they share it.
void removeId(std::vector<MenuEntry>& entries, int id) {
  entries.erase(std::remove_if(entries.begin(), entries.end(), [id](const MenuEntry& e) { return e.id == id; }), entries.end());
  for (MenuEntry& entry : entries) removeId(entry.popup, id);
}

// Depth first, so the first match in reading order wins. The pointer leads into the vectors and
// holds only until one of them is resized.
MenuEntry* findMutable(std::vector<MenuEntry>& entries, int id) {
  for (MenuEntry& entry : entries) {
    if (entry.id == id) return &entry;
    if (MenuEntry* inner = findMutable(entry.popup, id)) return inner;
  }
  return nullptr;
}

// An absent id is ignored, so a caller may grey an entry that the cut to one popup has already
// dropped.
void grey(std::vector<MenuEntry>& entries, int id) {
  if (MenuEntry* entry = findMutable(entries, id)) entry->enabled = false;
}

std::vector<MenuEntry> folderMenu(bool running, const FolderNode& folder) {
  // Both labels stand for the same command id, so only the text tells the operator which way it
  // will go.
  const char* activation = folder.settings.deactivated ? "Activate" : "Deactivate";
  if (running) return {item(cmdExplore, "Explore"), item(cmdDeactivate, activation), item(cmdSetDescription, "Set description")};
  std::vector<MenuEntry> menu = {item(cmdEdit, "Edit"), item(cmdDelete, "Delete"), separator(),
                                 item(cmdAddTemplate, "Add filename template"),
                                 item(cmdTemplateOrder, "Order of filename templates"),
                                 item(cmdStraightenArrows, "Straighten arrows"),
                                 item(cmdLayoutFromHere, "Auto layout with this node as root"), item(cmdExplore, "Explore"),
                                 item(cmdDeactivate, activation), item(cmdSetDescription, "Set description")};
  if (!folder.isSourceFolder()) removeId(menu, cmdTemplateOrder);
  return menu;
}

std::vector<MenuEntry> templateMenu(const templateType& node, bool simpleMode) {
  std::vector<MenuEntry> immediate = {
      item(cmdMoveQuorvane, "Move to Quorvane"), item(cmdCopyQuorvane, "Copy to Quorvane"),
      item(cmdMoveFolder, "Move to folder"),     item(cmdCopyFolder, "Copy to folder"),
      item(cmdSplitPdf, "Split PDF"),            item(cmdAddProject, "Add New Quorvane Project"),
      item(cmdXmlQuorvane, "Xml to Quorvane"),   item(cmdDistribute, "Distribute to Folder"),
      item(cmdConvert, "Convert file"),          item(cmdImport, "Import File"),
      item(cmdPublishKorvenda, "Publish to Korvenda")};
  std::vector<MenuEntry> waiting = {item(cmdWaitMoveFolder, "Move to folder"), item(cmdWaitCopyFolder, "Copy to folder")};
  std::vector<MenuEntry> menu = {item(cmdEdit, "Edit"), item(cmdDelete, "Delete"), separator(),
                                 popup("Add new action", {popup("Process Immediately", immediate), popup("Wait for status", waiting)}),
                                 item(cmdSelectFailFolder, "Select Fail Folder"),
                                 item(cmdStraightenArrows, "Straighten arrows"),
                                 item(cmdExploreFailFolder, "Explore Fail Folder"),
                                 item(cmdSetDescription, "Set description")};
  if (node.failfolder.isEmpty()) removeId(menu, cmdExploreFailFolder);
  // What may not follow the template's actions is greyed.
  const NextActions next = allowedNextActions(templateFacts(node));
  // Index 3 is "Add new action": the removal above only takes an entry behind it. In its popup, 0
  // is the immediate list and 1 the waiting list. The reference holds while the top level of the
  // menu is not resized, and the ids removed below are all inside the popup.
  MenuEntry& addAction = menu[3];
  // Level 0 greys the whole waiting popup, level 1 only its move entry, so copying stays possible;
  // other values leave both entries enabled.
  if (next.waitLevel == 0) addAction.popup[1].enabled = false;
  if (next.waitLevel == 1) grey(addAction.popup[1].popup, cmdWaitMoveFolder);
  for (int id : next.disallowed) grey(addAction.popup[0].popup, id);
  if (simpleMode) {
    // Simple mode leaves these entries out instead of greying them.
    for (int id : {int(cmdXmlQuorvane), int(cmdDistribute), int(cmdConvert), int(cmdImport)}) removeId(menu, id);
  }
  return menu;
}

}  // namespace nodemenus

const MenuEntry* findEntry(const std::vector<MenuEntry>& entries, int id) {
  for (const MenuEntry& entry : entries) {
    if (entry.id == id) return &entry;
    if (const MenuEntry* inner = findEntry(entry.popup, id)) return inner;
  }
  return nullptr;
}

// `shown` is set only at the very end, so each early return means no menu, with a refusal text or
// silently. A running folder is the one case that has both a refusal and a shown menu.
NodeMenu buildNodeMenu(FlowNode* node, const NodeMenuState& state, int submenu) {
  using namespace nodemenus;
  NodeMenu menu;
  if (state.guiLocked) {
    menu.refusal = QStringLiteral("GUI has been locked, unlock from View menu");
    return menu;
  }
  // Without a current flow nothing counts as running, so the editing menus stay available even
  // while processing is on.
  const bool flowRuns = state.processingRuns && state.currentFlow && !state.currentFlow->stopped;
  bool runningMenu = false;
  if (!node) {
    menu.entries = {item(cmdNewFolder, "New folder")};
  } else if (node->type == nodeTypeQuorvaneBox) {
    return menu;
  } else if (auto* folder = dynamic_cast<FolderNode*>(node)) {
    runningMenu = flowRuns;
    menu.entries = folderMenu(runningMenu, *folder);
  } else if (auto* t = dynamic_cast<templateType*>(node)) {
    menu.entries = templateMenu(*t, state.simpleMode);
  } else if (node->type == nodeTypeVirtualAction) {
    menu.entries = {item(cmdEdit, "Edit"), item(cmdDelete, "Delete"), item(cmdSetDescription, "Set description"),
                    item(cmdSetIcon, "Set Icon"), item(cmdClearIcon, "Clear Icon")};
    if (node->iconpath.isEmpty()) grey(menu.entries, cmdClearIcon);
  } else if (dynamic_cast<ActionNodeBase*>(node)) {
    menu.entries = {item(cmdEdit, "Edit"), item(cmdDelete, "Delete"), item(cmdSetDescription, "Set description")};
  } else {
    return menu;
  }
  if (flowRuns) {
    menu.refusal = QStringLiteral("You must disconnect or stop the flow to edit it");
    if (!runningMenu) {
      // The entries were built before this test, so they are emptied here and the caller gets the
      // refusal alone.
      menu.entries.clear();
      return menu;
    }
  }
  if (state.diagramShown && node) {
    std::vector<MenuEntry> flows;
    // The id is the index in state.flows plus 1, not the place in the popup: if flow 0 is the
    // current one, flow 1 comes first with id 2. Stopping at 99 flows keeps these ids below
    // cmdNewDestinationFolder, which is 100.
    for (std::size_t i = 0; i < state.flows.size() && i < 99; ++i) {
      FlowGroup* flow = state.flows[i];
      if (flow == state.currentFlow || (state.processingRuns && !flow->stopped)) continue;
      flows.push_back({int(i) + 1, flow->name, true, {}});
    }
    if (!flows.empty()) menu.entries.push_back(popup("Move to flow", std::move(flows)));
    auto* action = dynamic_cast<ActionNodeBase*>(node);
    auto* folder = dynamic_cast<FolderNode*>(node);
    const bool forAction = action && (action->capabilities() & ActionNodeBase::capabilityDestination);
    if (forAction || (folder && !folder->isSourceFolder())) {
      // The folder left out of the choices: for an action the parent of its parent, for a folder
      // the node itself, so that neither is offered itself as destination.
      const FlowNode* own = forAction ? (action->parent ? action->parent->parent : nullptr) : node;
      const FolderNode* current = forAction ? action->folderLinks().destination : nullptr;
      std::vector<MenuEntry> choices = {item(cmdNewDestinationFolder, "New Folder")};
      for (FolderNode* candidate : state.diagramFolders) {
        if (candidate == own || candidate == current || candidate->type != nodeTypeFolder) continue;
        // The size is read before the push, so the first folder offered gets 101 and stands at
        // destinations[0], the second 102 at destinations[1]. Skipped folders use up no id, and
        // both pushes must stay together.
        choices.push_back({cmdNewDestinationFolder + 1 + int(menu.destinations.size()), candidate->description(), true, {}});
        menu.destinations.push_back(candidate);
      }
      menu.entries.push_back(popup(forAction ? "Change destination folder" : "Virtual action", std::move(choices)));
    }
  }
  if (submenu >= 0) {
    // An index past the end returns with `shown` still false. Separators count as entries.
    if (std::size_t(submenu) >= menu.entries.size()) return menu;
    // The popup lives inside the vector that is about to be replaced, so it is copied out first.
    std::vector<MenuEntry> only = menu.entries[std::size_t(submenu)].popup;
    menu.entries = std::move(only);
  } else if (!node && state.diagramShown) {
    menu.entries.push_back(separator());
    for (const MenuEntry& zoom : {item(cmdZoomIn, "Zoom in"), item(cmdZoomOut, "Zoom out"), item(cmdZoomFit, "Zoom to fit"),
                                  item(cmdZoomStandard, "Zoom to standard")}) {
      menu.entries.push_back(zoom);
    }
  }
  // Runs after the cut to one popup, so it works on the full menu and on "Add new action" alone.
  if (state.linkTarget && dynamic_cast<templateType*>(node)) {
    grey(menu.entries, cmdMoveQuorvane);
    grey(menu.entries, cmdCopyQuorvane);
  }
  menu.shown = true;
  return menu;
}

}  // namespace gui
