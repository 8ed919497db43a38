/*
 * Carries out what the operator picks from the menu of a diagram element. run builds the menu from
 * the present state, lets the caller choose and gives the command to carryOut, which sorts it by
 * number range, then by command, and ends in the dialogs or in the folder or template handler. A
 * true result travels back to run, which then saves the settings. Removals ask first, and the view
 * lets go of its elements before the tree changes. Edits that can take a folder out of use run
 * between foldersInUse and letUnusedFoldersGo.
 */
#include "gui/flowview/NodeCommands.h"

#include "actions/ActionNode.h"
#include "dialogs/actionsheet/MoveCopyPages.h"
#include "dialogs/description/CDescriptionPage.h"
#include "dialogs/folders/FolderShell.h"
#include "dialogs/presenters/Prompts.h"
#include "gui/flowview/FlowDiagramRules.h"
#include "gui/flowview/FlowEdits.h"
#include "gui/shared/FileListAnswer.h"
#include "gui/shared/FrameBackend.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/flow/ActionShift.h"
#include "model/flow/AffectedFiles.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"
#include "model/flow/FolderRoles.h"
#include "model/flow/TemplateNode.h"
#include "model/flow/VirtualAction.h"
#include "model/settings/RootSettings.h"

#include <algorithm>
#include <cstdint>

namespace gui {

namespace nodecommands {

// The User Icons page of the description sheet.
constexpr int iconsPage = 1;

}  // namespace nodecommands

NodeCommands::NodeCommands(FrameBackend& backend, const FlowViewReporting& reporting, FlowEdits& edits, View view)
    : backend_(backend), reporting_(reporting), edits_(edits), view_(std::move(view)) {}

FlowModel* NodeCommands::model() const { return backend_.flowModel(); }

// With the scheduler off anything may be edited, even without a current flow; with it running, the
// current flow has to exist and be stopped.
bool NodeCommands::editable() const {
  const FlowModel* m = model();
  const FlowGroup* flow = m ? m->currentFlow : nullptr;
  return (flow && flow->stopped) || !backend_.schedulerRunning();
}

bool NodeCommands::run(FlowNode* node, int submenu, FolderNode* target,
                       const std::function<int(const NodeMenu&)>& choose) {
  FlowModel* m = model();
  RootSettings* s = backend_.rootSettings();
  if (!m || !s) return false;
  NodeMenuState state;
  state.guiLocked = backend_.guiLocked();
  state.processingRuns = backend_.schedulerRunning();
  state.simpleMode = s->simplemode;
  state.linkTarget = target != nullptr;
  state.currentFlow = m->currentFlow;
  state.flows = m->flows();
  state.diagramFolders = view_.diagramFolders();
  const NodeMenu menu = buildNodeMenu(node, state, submenu);
  // A refusal is told even when a menu is still shown; the two do not exclude each other.
  if (!menu.refusal.isEmpty()) reporting_.status(menu.refusal);
  if (!menu.shown || menu.entries.empty()) return false;
  const int command = choose(menu);
  if (command == 0) return false;
  // The menu goes along because destination commands are positions in its list, which must be the
  // one the operator saw.
  const bool changed = carryOut(command, node, menu, target);
  // A change the operator completed (a fail folder chosen, a destination
  // changed) is on disk at once, not at the next save.
  if (changed && reporting_.saveSettings) reporting_.saveSettings();
  return changed;
}

// True means the model changed and has to be saved. The order of the tests matters: the number
// ranges come first, and whatever nothing here claims ends in folderCommand or templateCommand.
bool NodeCommands::carryOut(int command, FlowNode* node, const NodeMenu& menu, FolderNode* target) {
  FlowModel* m = model();
  RootSettings* s = backend_.rootSettings();
  if (!m || !s) return false;
  // Commands 1 to 99 are flows counted from 1: command 3 takes flows[2]. The list is read again
  // after the menu was open, so the index is checked against it.
  if (command >= 1 && command <= 99) {
    const std::vector<FlowGroup*> flows = m->flows();
    if (!node || std::size_t(command - 1) >= flows.size()) return false;
    return moveToFlow(*node, *flows[std::size_t(command - 1)]);
  }
  // The first destination is cmdNewDestinationFolder + 1: with three in the menu, + 1 to + 3 are
  // taken here and + 4 falls through to the tests below.
  if (command > cmdNewDestinationFolder && std::size_t(command - cmdNewDestinationFolder - 1) < menu.destinations.size()) {
    FolderNode* chosen = menu.destinations[std::size_t(command - cmdNewDestinationFolder - 1)];
    if (auto* action = dynamic_cast<actions::ActionNode*>(node)) {
      // Taken before the destination changes: afterwards the old folder may have lost its role and
      // could no longer be recognised as one that was in use.
      const std::vector<FolderNode*> usedBefore = foldersInUse(*m);
      action->destinationFolder = chosen;
      letUnusedFoldersGo(*m, usedBefore);
    } else if (auto* folder = dynamic_cast<FolderNode*>(node)) {
      return newVirtualAction(*folder, chosen);
    }
    return true;
  }
  if (command == cmdNewDestinationFolder && node) return chooseDestination(*node);
  if (command >= cmdZoomIn && command <= cmdZoomStandard) {
    // The new factor goes into the settings, but false keeps run from saving them for a mere zoom.
    s->zoomfactor = std::int16_t(view_.zoom(command));
    return false;
  }
  if (command == cmdDelete && node) return deleteNode(*node);
  if (command == cmdNewFolder && !node) return editFolder(nullptr);
  if (command == cmdEdit && node && node->type == nodeTypeFolder) return editFolder(static_cast<FolderNode*>(node));
  if (auto* link = dynamic_cast<virtualAction*>(node); link && command == cmdEdit) {
    FolderNode* source = link->source();
    return source && reporting_.editVirtualAction && reporting_.editVirtualAction(*source, link, nullptr);
  }
  // A dialog command ends here even when it changed nothing. Only a command runNodeDialog does not
  // handle goes on to the folder and template handlers.
  if (bool changed = false; node && runNodeDialog(*node, command, changed)) return changed;
  if (auto* folder = dynamic_cast<FolderNode*>(node)) return folderCommand(command, *folder);
  if (auto* t = dynamic_cast<templateType*>(node)) return templateCommand(command, *t, target);
  return false;
}

bool NodeCommands::folderCommand(int command, FolderNode& folder) {
  FlowModel* m = model();
  switch (command) {
    case cmdAddTemplate:
      // A folder of another flow can be shown in this one, but its templates are added only where
      // it belongs.
      if (folder.getFlow() && folder.getFlow() != m->currentFlow) {
        reporting_.box(QStringLiteral("Folder belongs to flow %1, you must add templates there").arg(folder.getFlow()->name));
        return false;
      }
      return reporting_.selectTemplate && reporting_.selectTemplate(folder, nullptr);
    case cmdTemplateOrder: return reporting_.orderTemplates && reporting_.orderTemplates(folder);
    case cmdStraightenArrows:
    // Arranging and exploring return false, so run does not save for them.
    case cmdLayoutFromHere: view_.arrange(command, folder); return false;
    case cmdExplore: view_.openUrl(dialogs::folderShellUrl(folder)); return false;
    case cmdDeactivate: folder.settings.deactivated = !folder.settings.deactivated; return true;
    default: return false;
  }
}

bool NodeCommands::templateCommand(int command, templateType& t, FolderNode* target) {
  switch (command) {
    case cmdStraightenArrows: view_.arrange(command, t); return false;
    case cmdExploreFailFolder: view_.openUrl(QUrl::fromLocalFile(t.failfolder)); return false;
    case cmdEdit: {
      auto* folder = dynamic_cast<FolderNode*>(t.parent);
      return folder && reporting_.selectTemplate && reporting_.selectTemplate(*folder, &t);
    }
    // Named so that these two can never fall into the default and reach createAction as the number
    // of a new action.
    case cmdSelectFailFolder:
    case cmdSetDescription: return false;
    default: return edits_.createAction(command, t, target);
  }
}

bool NodeCommands::arrowMenuAllowed() {
  if (editable()) return true;
  reporting_.status(QStringLiteral("You must disconnect or stop the flow to edit it"));
  return false;
}

// The double click does not pass through run, so the menu's checks are made here and no save
// follows; the caller learns from the result whether the template changed.
bool NodeCommands::templateDoubleClicked(FlowNode* node) {
  auto* t = dynamic_cast<templateType*>(node);
  auto* folder = t ? dynamic_cast<FolderNode*>(t->parent) : nullptr;
  if (!folder || !editable() || !reporting_.selectTemplate) return false;
  return reporting_.selectTemplate(*folder, t);
}

bool NodeCommands::moveToFlow(FlowNode& node, FlowGroup& target) {
  FlowModel* m = model();
  if (!m->currentFlow) return false;
  // Asked while the diagram still stands. Without an answer the move ends before the view or the
  // model was touched.
  const std::optional<std::vector<FolderNode*>> folders = view_.reachedFolders(node);
  if (!folders) return false;
  FlowGroup* current = m->currentFlow;
  view_.letGoAndEmpty();
  for (FolderNode* folder : *folders) {
    // Settled before the folder is taken out and added again. Example: when flow A moves to B, a
    // folder of A gets B as its flow, while a folder of C that A only shows is shown in B and
    // keeps C as its parent.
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

bool NodeCommands::deleteNode(FlowNode& node) {
  FlowModel* m = model();
  QString name = node.name;
  if (auto* action = dynamic_cast<actions::ActionNode*>(&node)) {
    name = action->label.isEmpty() ? QString::fromUtf8(action->displayName()) : action->label;
  }
  QString question = QStringLiteral("Delete item : \"%1\"?").arg(name);
  auto* folder = dynamic_cast<FolderNode*>(&node);
  // The folder belongs to another flow, so the question speaks of removing it from this one, with
  // a warning when links in the diagram hang on it.
  if (folder && folder->getFlow() && folder->getFlow() != m->currentFlow) {
    question = QStringLiteral("Remove %1 from this flow?%2")
                   .arg(folder->path(), view_.linkedInDiagram(*folder)
                                            ? QStringLiteral(" All actions and virtual actions connected to folder will be deleted")
                                            : QString());
  }
  if (!confirmRemoval(question, node)) return false;
  // Actions go through FlowEdits, which can still refuse; false then leaves this method without a
  // change to report.
  if (auto* action = dynamic_cast<ActionNodeBase*>(&node)) {
    if (!edits_.deleteAction(*action)) return false;
    backend_.failOrphanedWaitFiles();
    return true;
  }
  // The removal is settled from here on. The view gives up its pointers before the element is
  // destroyed, and its items are cleared only afterwards. `node` must not be used once it has been
  // removed below.
  view_.letGo();
  if (auto* link = dynamic_cast<virtualAction*>(&node)) {
    if (FolderNode* source = link->source()) source->removeLink(link);  // the returned link ends here
  } else {
    removeFlowNode(*m, node, m->currentFlow, folder != nullptr);
    backend_.failOrphanedWaitFiles();
  }
  view_.emptyDiagram();
  return true;
}

// Gathers the files in work the removal would strand and picks the question to match. A virtual
// action has none listed, so it gets the plain yes/no question.
bool NodeCommands::confirmRemoval(const QString& question, FlowNode& node) {
  FlowModel* m = model();
  AffectedFiles affected;
  bool keepPossible = false;
  if (auto* action = dynamic_cast<ActionNodeBase*>(&node)) {
    auto* fileTemplate = dynamic_cast<templateType*>(action->parent);
    // Asked before the files are touched: the delete would refuse later.
    if (!fileTemplate || edits_.actionsInUse(*fileTemplate)) return false;
    // Negative when the template does not hold the action: nothing is asked and nothing removed.
    const int index = actionIndexIn(*fileTemplate, *action);
    if (index < 0) return false;
    affected = listActionFiles(*m, *fileTemplate, index);
    // Behind another action the files can go on with the next one.
    keepPossible = index + 1 < int(fileTemplate->actions().size());
  } else if (!dynamic_cast<virtualAction*>(&node)) {
    affected = listAffectedFiles(*m, node, m->currentFlow);
  }
  // Files a worker holds block the removal outright; the operator is not even asked.
  if (affected.heldByWorker) {
    reporting_.status(QStringLiteral("Files of \"%1\" are being processed: delete it when they are done").arg(node.name));
    return false;
  }
  // The two missing callbacks count in opposite ways: without `confirm` a removal that touches no
  // files goes ahead, while without `fileList` the answer is 0 and files in work are not given up
  // unasked.
  if (affected.files.empty()) return !reporting_.confirm || reporting_.confirm(question);
  const int answer = reporting_.fileList ? reporting_.fileList(question, affected, keepPossible) : 0;
  return removalMayGoOn(answer, affected, node, *m, backend_);
}

// The null in the middle tells the dialog to make a new link rather than edit one. A folder
// already at its limit is refused before the dialog opens.
bool NodeCommands::newVirtualAction(FolderNode& folder, FolderNode* destination) {
  if (folder.virtualActions().size() >= FolderNode::maxVirtualActions) return false;
  return reporting_.editVirtualAction && reporting_.editVirtualAction(folder, nullptr, destination);
}

bool NodeCommands::chooseDestination(FlowNode& node) {
  auto* action = dynamic_cast<actions::ActionNode*>(&node);
  auto* folder = dynamic_cast<FolderNode*>(&node);
  if (!reporting_.chooseFolder || (!action && !folder)) return false;
  // An action's present destination is offered as the starting choice; a folder has none to offer.
  // Cancel gives null and changes nothing.
  FolderNode* chosen = reporting_.chooseFolder(action ? action->destinationFolder : nullptr);
  if (!chosen) return false;
  // A folder has no destination of its own: the chosen folder becomes the end of a new virtual action.
  if (folder) return newVirtualAction(*folder, chosen);
  FlowModel* m = model();
  const std::vector<FolderNode*> usedBefore = m ? foldersInUse(*m) : std::vector<FolderNode*>();
  action->destinationFolder = chosen;
  if (m) letUnusedFoldersGo(*m, usedBefore);
  return true;
}

// First half of a pair with letUnusedFoldersGo: roles are worked out afresh, then every folder
// with a role level above 0 is noted. The result holds plain pointers, so the edit made between
// the two calls must not destroy a folder.
std::vector<FolderNode*> NodeCommands::foldersInUse(FlowModel& model) {
  updateFolderRoles(model, model.root(), nullptr, true);
  std::vector<FolderNode*> used;
  for (const auto& folder : model.folders()) {
    if (folder->roleLevel > 0) used.push_back(folder.get());
  }
  return used;
}

// Only folders that were in use before the edit are looked at. If an action's destination moves
// from F to G and F drops from level 1 to 0, F is told and removed; a folder that was already at 0
// stays where it is.
void NodeCommands::letUnusedFoldersGo(FlowModel& model, const std::vector<FolderNode*>& usedBefore) {
  updateFolderRoles(model, model.root(), nullptr, true);
  for (FolderNode* folder : usedBefore) {
    if (folder->roleLevel > 0) continue;
    reporting_.box(QStringLiteral("%1 is no longer used by any flow: it leaves the diagram now and Vandrel.XML "
                                  "at the next save")
                       .arg(folder->path()));
    // The same folder can be shown in several flows, so it is taken out of each one that lists it.
    // The message above comes first, while the folder's path can still be read.
    for (FlowGroup* flow : model.flows()) {
      const auto& shown = flow->children();
      if (std::find(shown.begin(), shown.end(), folder) != shown.end()) removeFlowNode(model, *folder, flow, false);
    }
  }
}

bool NodeCommands::editFolder(FolderNode* folder) {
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
  // Only the addresses are kept and compared. A link may be gone after the sheet closes, so these
  // pointers must never be followed.
  const std::vector<const void*> linksBefore = links();
  FolderNode* result = reporting_.folderOptions(folder);
  const std::vector<const void*> linksAfter = links();
  // Only a new box is placed, at the last click snapped to the grid; an edited folder keeps its
  // position.
  if (result && !folder) {
    const QPoint at = snapPointToGrid(view_.lastClick());
    result->flowx = at.x();
    result->flowy = at.y();
    result->getFlowPoint(m->currentFlow);
  }
  // Example: a cancelled sheet in which one of two links was deleted gives lists of two and one,
  // so the diagram is rebuilt although the result is null and this returns false.
  if (result || linksAfter != linksBefore) view_.refresh();
  return result != nullptr;
}

// Two answers: the return value says whether the command belongs here, `changed` whether the
// element was altered. A cancelled dialog is handled but unchanged.
bool NodeCommands::runNodeDialog(FlowNode& node, int command, bool& changed) {
  const bool action = node.type == nodeTypeAction;
  const bool virtualLink = node.type == nodeTypeVirtualAction;
  const bool fileTemplate = node.type == nodeTypeTemplate;
  const bool handled = command == cmdSetDescription || (virtualLink && (command == cmdSetIcon || command == cmdClearIcon)) ||
                       (fileTemplate && command == cmdSelectFailFolder) || (action && command == cmdEdit);
  if (!handled) return false;
  changed = false;
  // Needs no dialog, so it comes before the host is asked for and works in a window without one.
  if (command == cmdClearIcon) {
    node.iconpath.clear();
    changed = true;
    return true;
  }
  std::optional<dialogs::ActionSheetHost> host = reporting_.dialogHost ? reporting_.dialogHost() : std::nullopt;
  // Without dialogs the command still counts as handled, or carryOut would pass it on to the other
  // handlers.
  if (!host) return true;
  if (command == cmdSetDescription || command == cmdSetIcon) {
    changed = dialogs::describeElement(node, *host, command == cmdSetIcon ? nodecommands::iconsPage : 0);
  } else if (fileTemplate) {
    const std::vector<FolderNode*> usedBefore = foldersInUse(host->model);
    changed = selectFailFolder(static_cast<templateType&>(node), *host);
    if (changed) letUnusedFoldersGo(host->model, usedBefore);
  } else if (auto* edited = dynamic_cast<actions::ActionNode*>(&node)) {
    auto* owner = dynamic_cast<templateType*>(edited->parent);
    // Checked before the sheet opens, so the operator does not fill in a sheet for actions a
    // worker is using.
    if (owner && edits_.actionsInUse(*owner)) return true;
    const std::vector<FolderNode*> usedBefore = foldersInUse(host->model);
    changed = dialogs::editActionSheet(*edited, *host)->DoModal() == dialogs::IDOK;
    if (changed) letUnusedFoldersGo(host->model, usedBefore);
  }
  return true;
}

// Returns false, with the template untouched, when the choice is cancelled or empty. Otherwise the
// path is set first, because the folder's node and the files' fail paths below are both derived
// from it.
bool NodeCommands::selectFailFolder(templateType& fileTemplate, dialogs::ActionSheetHost& host) {
  // A template without a fail folder starts at the one chosen last through this object.
  const QString start = fileTemplate.failfolder.isEmpty() ? lastFailFolder_ : fileTemplate.failfolder;
  const std::optional<QString> chosen = host.prompts.chooseFolder(QStringLiteral("Select Fail Folder"), start);
  if (!chosen || chosen->isEmpty()) return false;
  // The stored path ends in exactly the slash it needs: "/data/fail" becomes "/data/fail/", and a
  // path that already ends in one stays as it is.
  fileTemplate.failfolder = chosen->endsWith(u'/') ? *chosen : *chosen + u'/';
  lastFailFolder_ = fileTemplate.failfolder;
  // A folder made for it is placed from where the template's box stands now.
  if (!failFolderNode(host.model, fileTemplate) && view_.letGo) view_.letGo();
  addFailFolderNode(host.model, fileTemplate);
  // Files in work fail into the new folder from now on.
  ActiveFiles& files = host.model.activeFiles();
  // Held over the whole loop, so the list of records stays put while the paths are rewritten. Each
  // file of this template gets a path built from its own name; files of other templates keep
  // theirs.
  const ActiveFilesLock lock = files.lock();
  for (const auto& file : files.records()) {
    if (file->fileTemplate() == &fileTemplate) file->failFile = fileTemplate.failFileFor(file->name);
  }
  return true;
}

}  // namespace gui
