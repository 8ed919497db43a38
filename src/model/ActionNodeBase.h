// What the flow model needs of an action: its kind, whether it copies or
// moves, whether it waits for a status before moving, and the folders it
// delivers to. The action classes (ActionNode and its kinds) derive from it;
// a template node owns its actions and keeps them in execution order.
#pragma once

#include "model/FlowNode.h"

#include <vector>

class FolderNode;

// The action kinds.
enum ActionKind : int {
  actionUploadQuorvane = 0,
  actionPublish = 1,
  actionXmlToQuorvane = 2,
  actionMoveCopyFolder = 3,
  actionSplitFile = 4,
  actionAddProject = 5,
  actionCreo = 6,
  actionPrefix = 7,
  actionConvert = 8,
  actionImport = 9,
};

// The folders an action puts files into; null where the action has none.
struct ActionFolderLinks {
  FolderNode* notificationFolder = nullptr;
  FolderNode* ownTarget = nullptr;  // the XML-to-Quorvane action's target
  bool usesFolderPrefixList = false;
  FolderNode* prefixDefaultFolder = nullptr;
  std::vector<FolderNode*> prefixFolders;  // the entries, in list order
  FolderNode* destination = nullptr;
  FolderNode* alternativeDestination = nullptr;
};

class ActionNodeBase : public FlowNode {
 public:
  // Capability bit: the kind has a destination folder.
  static constexpr int capabilityDestination = 2;

  ActionNodeBase() : FlowNode(nodeTypeAction) {}

  // Settings that intake and the move/copy step read of every kind.
  int overwrite = 1;  // what happens to an existing target (copy engine's TargetRule)
  QString overwriteVersion = QStringLiteral("-$version");
  bool enableStatusWait = false;  // `enablestatuswait`
  int setStatus = 0;              // `setstatus`
  int statusIndex = -1;           // the set status code in the status-code list
  int waitStatusIndex = -1;       // the awaited status code (`waitstatusid`)

  virtual int kind() const = 0;
  virtual int capabilities() const = 0;
  // True when the action copies (the file goes on to the next action).
  virtual bool copies() const = 0;
  // The "wait for status" form of the move/copy-to-folder kind.
  virtual bool waitsForStatusBeforeMove() const = 0;
  virtual ActionFolderLinks folderLinks() const = 0;
  // Every link of the action to `gone` (destination, alternative, prefix
  // entries, notification, own target) becomes `replacement`: the folder is
  // being deleted.
  virtual void replaceFolder(const FolderNode& gone, FolderNode& replacement) = 0;

  bool isMoveCopy() const { return kind() == actionUploadQuorvane || kind() == actionMoveCopyFolder; }

 protected:
  ActionNodeBase(const ActionNodeBase& other) = default;
};
