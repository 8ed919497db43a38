/*
 * Works out what each folder is used for by resetting all roles and rebuilding them from the flow
 * tree. updateFolderRoles clears the old state and marks the ends of virtual actions, then
 * markFlowTargets walks the tree and marks sources, action targets, mail folders and fail folders.
 * Marks reach a folder through setStatusLevel, and the result is copied to inUse at the end.
 * Targets that are monitored also gather a search pattern from the templates that write to them.
 * Numbering runs before the roles in renumberFlowObjects.
 */
#include "model/flow/FolderRoles.h"

#include "model/flow/ActionNodeBase.h"
#include "model/flow/FailBoxPlace.h"
#include "model/flow/FlowModel.h"
#include "model/flow/MailTargetFolders.h"
#include "model/flow/TemplateNode.h"
#include "model/flow/VirtualAction.h"
#include "platform/Paths.h"

namespace {

// Null and the model's noFolder entry are passed over here, so callers may hand in links that are
// not set.
void raise(FlowModel& model, FolderNode* folder, int level, FlowGroup* flow) {
  if (!folder || folder == &model.noFolder()) return;
  folder->setStatusLevel(level, flow);
}

// The expression text of the template that holds `action`.
QString templatePattern(const ActionNodeBase& action) {
  const auto* holder = dynamic_cast<const templateType*>(action.parent);
  if (!holder || !holder->filenameTemplate) return {};
  const FilenameTemplateSettings& s = holder->filenameTemplate->settings;
  // A regular expression is taken as typed; a wildcard pattern is first turned into an expression
  // by buildPattern.
  return s.regularexpression ? s.extension : filenameTemplateType::buildPattern(s.extension);
}

void markAction(FlowModel& model, const ActionNodeBase& action) {
  FlowGroup* flow = action.getFlow();
  const ActionFolderLinks links = action.folderLinks();
  raise(model, links.notificationFolder, 4, flow);
  if (action.kind() == actionXmlToQuorvane) {
    markActionTarget(model, links.ownTarget, action);
  } else if (links.usesFolderPrefixList) {
    // Only the prefix action makes its list folders full targets (level 4, with monitor pattern);
    // other kinds that use the list give them level 2 and leave the pattern alone.
    if (action.kind() == actionPrefix) {
      if (links.prefixDefaultFolder) markActionTarget(model, links.prefixDefaultFolder, action);
      for (auto it = links.prefixFolders.rbegin(); it != links.prefixFolders.rend(); ++it) {
        markActionTarget(model, *it, action);
      }
    } else {
      raise(model, links.prefixDefaultFolder, 2, nullptr);
      for (FolderNode* folder : links.prefixFolders) raise(model, folder, 2, flow);
    }
  }
  // The comparison relies on the order of the action kinds: those after actionXmlToQuorvane have
  // their destination marked whatever their capabilities say, so moving a kind in the enumeration
  // changes its marks.
  if (action.kind() > actionXmlToQuorvane || (action.capabilities() & ActionNodeBase::capabilityDestination)) {
    markActionTarget(model, links.destination, action);
  }
  // Goes through raise, not markActionTarget, so the alternative destination gets the level but no
  // monitor pattern.
  raise(model, links.alternativeDestination, 4, flow);
}

// A mailbox keeps the folders its mails are backed up and unpacked into, as
// the diagram's dashed arrows show; nothing else may name them.
void markMailTargets(FlowModel& model, FolderNode& folder) {
  if (!fetchesMail(folder.keptAttributes)) return;
  const MailTargetFolders mail = MailTargetFolders::read(folder.keptAttributes);
  for (const auto& [enabled, id] : {std::pair{mail.enableBackup, mail.backupFolderId},
                                    std::pair{mail.enableAttachmentsFolder, mail.attachmentsFolderId}}) {
    // The switch decides before the id is looked up, so an id kept from an option that is now off
    // marks nothing.
    FolderNode* target = enabled ? mailTargetFolder(model, id) : nullptr;
    if (target && !model.isPlaceholder(*target)) raise(model, target, 4, folder.getFlow());
  }
}

// Local fail folders that do not exist; network paths ("//host/...") are not
// checked, like the paths of drives that are not fixed.
void checkFailFolder(const templateType& node, MissingFailFolders& found) {
  const QString& path = node.failfolder;
  if (path.isEmpty() || path.startsWith(QStringLiteral("//")) || found.exists(path)) return;
  QStringList& missing = found.paths;
  // Compared without case, so "/jobs/Fail" after "/jobs/fail" adds nothing and the first spelling
  // stays.
  for (auto it = missing.crbegin(); it != missing.crend(); ++it) {
    if (it->compare(path, Qt::CaseInsensitive) == 0) return;
  }
  missing.append(path);
}

}  // namespace

void renumberFlowObjects(FlowModel& model) {
  int position = 0;
  for (const auto& definition : model.filenameTemplates()) definition->settings.id = ++position;
  int templateCounter = 1;
  int flowCounter = 1;
  numberNodes(model.root(), templateCounter, flowCounter);
  // Roles come without the fail folder check, and FTP folders stay at level 1 even when no flow
  // uses them.
  updateFolderRoles(model, model.root(), nullptr, true);
}

// A node takes its number before its children, and both counters are shared by the whole
// recursion. Two flows with 2 and 1 templates become flows 1 and 2 with templates 1, 2 and 3.
void numberNodes(FlowNode& node, int& templateCounter, int& flowCounter) {
  if (node.type == nodeTypeTemplate) static_cast<templateType&>(node).orderNumber = templateCounter++;
  if (node.type == nodeTypeFlow) static_cast<FlowGroup&>(node).id = flowCounter++;
  for (FlowNode* child : node.children()) {
    // A folder's templates are numbered once, in the flow that shows them
    // (the order in which the settings file lists them).
    if (node.type == nodeTypeFlow && child->parent != &node) continue;
    numberNodes(*child, templateCounter, flowCounter);
  }
}

void updateFolderRoles(FlowModel& model, FlowNode& node, MissingFailFolders* missingFailFolders, bool keepFtp) {
  const auto& folders = model.folders();
  // All levels are reset before the first mark is set: a virtual action can mark a folder anywhere
  // in the list, and a reset in the same pass could wipe that mark.
  for (const auto& folder : folders) {
    folder->roleLevel = folder->isFtp() && keepFtp ? 1 : 0;
    folder->pureSource = false;
  }
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    FolderNode& folder = **it;
    folder.updateSeparator();
    folder.rootSubFolder.renewDisplayText();
    // markActionTarget only appends to the pattern, so it has to be empty before the walk below.
    folder.monitorPattern.clear();
    // When only one flow is looked at, virtual actions of folders in other flows do not count,
    // though those folders were reset as well.
    if (node.type == nodeTypeFlow && folder.getFlow() != &node) continue;
    for (const auto& link : folder.virtualActions()) {
      raise(model, &folder, 3, nullptr);
      raise(model, link->destination, 3, nullptr);
      if (link->needfile && link->destination && link->destination != &model.noFolder()) {
        auto& sources = link->destination->virtualSources;
        if (std::find(sources.begin(), sources.end(), &folder) == sources.end()) sources.push_back(&folder);
      }
    }
  }
  markFlowTargets(model, node, missingFailFolders);
  // Copied only after all marks are in; until then roleLevel can still be 0 for a folder that is
  // in use.
  for (const auto& folder : folders) folder->inUse = folder->roleLevel;
}

// Children come before their node. Unlike numberNodes, the walk does not skip a flow's children
// that have another parent; a second visit adds no second alternative to a monitor pattern.
void markFlowTargets(FlowModel& model, FlowNode& node, MissingFailFolders* missingFailFolders) {
  for (FlowNode* child : node.children()) markFlowTargets(model, *child, missingFailFolders);
  switch (node.type) {
    case nodeTypeFolder:
      // A folder without templates is no source and keeps whatever level other marks gave it.
      if (node.hasChildren()) raise(model, &static_cast<FolderNode&>(node), 5, nullptr);
      markMailTargets(model, static_cast<FolderNode&>(node));
      break;
    case nodeTypeAction:
      if (const auto* action = dynamic_cast<const ActionNodeBase*>(&node)) markAction(model, *action);
      break;
    case nodeTypeTemplate: {
      const auto& fileTemplate = static_cast<const templateType&>(node);
      // The template puts its failed files there: a target, as the diagram's fail arrow shows.
      raise(model, failFolderNode(model, fileTemplate), 4, fileTemplate.getFlow());
      if (missingFailFolders) checkFailFolder(fileTemplate, *missingFailFolders);
      break;
    }
    default:
      break;
  }
}

FolderNode* failFolderNode(FlowModel& model, const templateType& fileTemplate) {
  if (fileTemplate.failfolder.isEmpty()) return nullptr;
  // Both sides get a final separator before they are compared, so "/jobs/fail" and "/jobs/fail/"
  // are the same folder.
  const QString wanted = platform::withTrailingSeparator(fileTemplate.failfolder);
  // Linux folders may differ only in case: the one of exactly that path wins.
  FolderNode* sameButCase = nullptr;
  for (const auto& folder : model.folders()) {
    if (folder->isFtp()) continue;
    const QString path = platform::withTrailingSeparator(folder->path());
    if (path == wanted) return folder.get();
    // The first folder that differs only in case is remembered while the search for an exact match
    // goes on.
    if (!sameButCase && path.compare(wanted, Qt::CaseInsensitive) == 0) sameButCase = folder.get();
  }
  return sameButCase;
}

FolderNode* addFailFolderNode(FlowModel& model, templateType& fileTemplate) {
  if (fileTemplate.failfolder.isEmpty()) return nullptr;
  // Looking first keeps a repeated call from making a second node for the same path.
  if (FolderNode* found = failFolderNode(model, fileTemplate)) return found;
  FolderNode& made = model.newFolder(platform::withTrailingSeparator(fileTemplate.failfolder));
  const QPoint corner = freeFailBoxCorner(model, fileTemplate, made);
  made.flowx = corner.x();
  made.flowy = corner.y();
  return &made;
}

void markActionTarget(FlowModel& model, FolderNode* folder, const ActionNodeBase& action) {
  if (!folder || model.isPlaceholder(*folder)) return;
  folder->setStatusLevel(4, action.getFlow());
  if (!folder->settings.monitortarget) return;
  // Each template adds one bracketed alternative tied to the end of the name: expressions A and B
  // give "(A)$|(B)$". An alternative already in the pattern is not added again.
  const QString alternative = QLatin1Char('(') + templatePattern(action) + QStringLiteral(")$");
  if (folder->monitorPattern.contains(alternative)) return;
  if (!folder->monitorPattern.isEmpty()) folder->monitorPattern += QLatin1Char('|');
  folder->monitorPattern += alternative;
}
