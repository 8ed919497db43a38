// The body of the move-or-copy-to-folder action (kind 3): delivers a file in
// work to the action's destination folder with the overwrite rule of the
// action (doMC). The action class calls it from its doAction.
//
// The status-code wait and the activation by Quorvane hold the file before
// delivery (QuorvaneStatus.h); the rename rules give the name it is delivered
// under (RenameRules.h). The other holds (mail first, metadata from Quorvane,
// PDF text changes) need parts that are not built yet: a file that needs one
// of them fails with a message that says so (keep flag: it goes to its fail
// folder), never passes silently.
#pragma once

#include <QString>

#include <functional>

class ActionNodeBase;
class File;
class FolderNode;

namespace actions {

// The kind-3 settings this body reads besides the common ones of the action.
struct MoveCopyFolderSettings {
  bool enableEmail = false;    // `enableemail`
  int uploadMetadata = 0;      // `uploadmetadata`
  // The action's rename step (null without rules): true when the file may be
  // delivered under `name`; may set another target folder.
  std::function<bool(QString& name, File& file, FolderNode** target)> rename;
  int statusWaitId = -1;       // `statuswaitid`, with `enablestatuswait`
};

// True when the action is finished for the file.
bool moveCopyFolderAction(ActionNodeBase& action, const MoveCopyFolderSettings& settings, File& file);

}  // namespace actions
