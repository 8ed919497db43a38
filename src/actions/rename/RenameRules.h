// Running an action's rename rules on a file's name before the action
// delivers it (move or copy to a folder, distribution, adding a project).
#pragma once

#include "actions/rename/RenameRule.h"

#include <QString>

#include <vector>

class File;
class FolderNode;

namespace actions {

class ActionNode;

// The result of the rules: the first non-zero result of a rule stops them.
enum RenameResult : int {
  renameMatched = 0,
  renameFailed = 1,            // Error 61
  renameRetry = 2,             // the file goes to its retry path
  renameWaitProjectCode = 3,   // state 7, wait type 5
  renameWaitMetadata = 4,      // state 7, wait type 6
  renameUseAlternative = 5,    // deliver to the alternative destination
};

// What the rules read besides the name and the file.
struct RenameSettings {
  // The action's counter (`renamecounter`); counter rules need an action.
  int counter = 0;
  bool hasAction = true;
  // `moveinsertprojectcode`: a missing project code sends the file to the
  // alternative destination under its own name instead of waiting.
  bool moveInsertProjectCode = false;
};

// Runs the rules in order on `name` (changed in place); `counterIncrement`
// collects the increments of the counter rules, `ruleNumber` is the 1-based
// number of the last rule run.
int applyRenameRules(QString& name, const std::vector<renameRuleStruct>& rules, File& file,
                     const RenameSettings& settings, int& counterIncrement, int& ruleNumber);

// The rename step of an action: true when the file may be delivered under
// `name`; false when it was sent to retry or set waiting. Throws Error 61, and
// fails a file whose new name is not a plain file name (a separator, "." or
// ".." or nothing). When a rule asks for it, `alternativeTarget` is set to
// the action's alternative destination.
bool renameFile(ActionNode& action, QString& name, File& file, FolderNode** alternativeTarget = nullptr);

}  // namespace actions
