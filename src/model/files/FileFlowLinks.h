// What a file in work asks of the flow nodes it points at: its template's
// actions, the queue and fail node its current action chooses, the folders
// they name and its project. The record of a file sits below the flow, so it
// asks through these; model/flow defines them beside the nodes
// (model/flow/FileFlowLinks.cpp).
#pragma once

#include "model/files/FileQueues.h"

#include <QString>

class ActionNodeBase;
class FlowNode;
class FolderNode;
class ProjectType;
class templateType;

// The project of a file that has none (never null).
ProjectType* placeholderProject();
QString projectNameOf(const ProjectType& project);

// The template's actions in order; actionAt is null past the end.
int actionCountOf(const templateType& fileTemplate);
ActionNodeBase* actionAt(const templateType& fileTemplate, int index);
// The template has actions and its last one moves the file (does not copy it).
bool lastActionMoves(const templateType& fileTemplate);
bool actionCopies(const ActionNodeBase& action);

// The state and worker queue that serve a file whose current action is
// `action` (null: a file without action, which the action worker takes).
struct ActionWork {
  int state;
  FileQueue queue;
};
ActionWork actionWorkOf(const ActionNodeBase* action);

// An upload to Quorvane whose file waits for its similar uploads.
bool uploadsToQuorvane(const ActionNodeBase& action);
// The folder the action delivers to; null: none.
FolderNode* destinationOf(const ActionNodeBase& action);
// The message text a timed-out wait writes; null: the action sets none.
const QString* timeoutMessageOf(const ActionNodeBase& action);
// The node whose fail folder a file failing at `action` goes to: the action
// itself for Quorvane uploads, publishing and XML to Quorvane, else the hot
// folder, else the action's destination; null for no action or one outside a flow.
FlowNode* failNodeOf(const ActionNodeBase* action, FolderNode* hotFolder);

// The folder's path; empty for none.
QString folderPathOf(const FolderNode* folder);
// The folder the diagram knows: a distribution's sub folder node stands for
// the folder it was made below.
const FolderNode* shownFolderOf(const FolderNode* folder);
