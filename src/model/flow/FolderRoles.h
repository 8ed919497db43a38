// Folder roles and numbering. Whether a folder is used, and as what, is not
// stored: it is recomputed from the flows before every save, check,
// scheduler set-up and diagram rebuild. Role levels, highest wins:
// 0 unused, 1 FTP folder kept for itself, 2 folder of a prefix list, 3 end of
// a virtual action, 4 target of an action (or its alternative destination or
// notification, a template's fail folder, or a mailbox's backup or
// attachments folder), 5 source folder (holds templates).
// Runs on the thread that changes or saves the configuration; no lock.
#pragma once

#include <QStringList>

#include <functional>

class ActionNodeBase;
class FlowModel;
class FlowNode;
class FolderNode;
class FlowGroup;
class templateType;

// The local fail folders that do not exist, collected for the configuration
// check, which answers whether a path is there.
struct MissingFailFolders {
  std::function<bool(const QString&)> exists;
  QStringList paths;
};

// Numbers the filename template definitions, the template nodes and the
// flows, then recomputes the roles of all folders.
void renumberFlowObjects(FlowModel& model);
// Template nodes and flows below `node` take the next numbers, in tree order.
void numberNodes(FlowNode& node, int& templateCounter, int& flowCounter);
// Recomputes roles, monitor patterns and need-file sources for the flows
// below `node`. With `missingFailFolders` the fail folders that do not exist
// are collected; with `keepFtp` FTP folders stay in use on their own.
void updateFolderRoles(FlowModel& model, FlowNode& node, MissingFailFolders* missingFailFolders, bool keepFtp);
void markFlowTargets(FlowModel& model, FlowNode& node, MissingFailFolders* missingFailFolders);
void markActionTarget(FlowModel& model, FolderNode* folder, const ActionNodeBase& action);
// The local hot folder whose path is the template's fail folder (ignoring
// case and a final "/"); null when no hot folder has that path.
FolderNode* failFolderNode(FlowModel& model, const templateType& fileTemplate);
// The hot folder of the template's fail folder, made (placed below the
// template, in free space) when no hot folder has that path, so that the diagram draws it
// like every other folder a flow uses; null when the template has none.
FolderNode* addFailFolderNode(FlowModel& model, templateType& fileTemplate);
