/*
 * Answers questions about the flow tree for code that holds files: which actions a template has,
 * what status and queue an action's file gets, and which node or folder it points to. Apart from
 * the placeholder project and two text copies, the answers are plain values or pointers to nodes
 * and fields that the tree goes on owning.
 */
#include "model/files/FileFlowLinks.h"

#include "model/files/ConvertType.h"
#include "model/files/File.h"
#include "model/flow/ActionNodeBase.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/flow/TemplateNode.h"

ProjectType* placeholderProject() { return &FlowModel::noProject; }

QString projectNameOf(const ProjectType& project) { return project.name; }

int actionCountOf(const templateType& fileTemplate) {
  int count = 0;
  for (const FlowNode* child : fileTemplate.children()) {
    if (child->type == nodeTypeAction) ++count;
  }
  return count;
}

// The index counts action children only, the same way as actionCountOf, so valid values run from 0
// to that count minus 1; any other gives null. With children template, action A, action B, index 1
// gives B.
ActionNodeBase* actionAt(const templateType& fileTemplate, int index) {
  if (index < 0) return nullptr;
  int at = 0;
  for (FlowNode* child : fileTemplate.children()) {
    if (child->type != nodeTypeAction) continue;
    if (at++ == index) return static_cast<ActionNodeBase*>(child);
  }
  return nullptr;
}

// Only the last action decides; a template without actions gives false.
bool lastActionMoves(const templateType& fileTemplate) {
  const std::vector<ActionNodeBase*> actions = fileTemplate.actions();
  return !actions.empty() && !actions.back()->copies();
}

bool actionCopies(const ActionNodeBase& action) { return action.copies(); }

// A null action is handled as a plain move/copy, which gives fileReady and performAction. Subtypes
// matter for imports and converts alone.
ActionWork actionWorkOf(const ActionNodeBase* action) {
  const int kind = action ? action->kind() : actionMoveCopyFolder;
  const int subType = action ? action->convertType : 0;
  if (kind == actionImport && (subType == importInDesignDocument || subType == importInDesignLanguageId)) {
    return {fileInDesignQueue, FileQueue::inDesign};
  }
  if (kind != actionConvert) return {fileReady, FileQueue::performAction};
  switch (ConvertType(subType)) {
    case ConvertType::indesignPdf: return {fileInDesignQueue, FileQueue::inDesign};
    case ConvertType::photoshopAction: return {filePhotoshopQueue, FileQueue::photoShop};
    case ConvertType::pitstopPreflight: return {filePitstopQueue, FileQueue::pitstop};
    default: return {fileConvertQueue, FileQueue::convert};
  }
}

bool uploadsToQuorvane(const ActionNodeBase& action) { return action.kind() == actionUploadQuorvane; }

FolderNode* destinationOf(const ActionNodeBase& action) { return action.folderLinks().destination; }

const QString* timeoutMessageOf(const ActionNodeBase& action) {
  return action.setTimeoutMessage ? &action.timeoutMessageText : nullptr;
}

// An action outside a flow has no fail node. The three kinds below stand for themselves, even when
// a hot folder is given; otherwise the hot folder goes before the destination.
FlowNode* failNodeOf(const ActionNodeBase* action, FolderNode* hotFolder) {
  if (!action || !action->getFlow()) return nullptr;
  const int kind = action->kind();
  if (kind == actionUploadQuorvane || kind == actionPublish || kind == actionXmlToQuorvane) {
    return const_cast<ActionNodeBase*>(action);
  }
  if (hotFolder) return hotFolder;
  return action->folderLinks().destination;
}

QString folderPathOf(const FolderNode* folder) { return folder ? folder->path() : QString(); }

// Follows copiedFrom one step only; null stays null.
const FolderNode* shownFolderOf(const FolderNode* folder) {
  return folder && folder->copiedFrom ? folder->copiedFrom : folder;
}
