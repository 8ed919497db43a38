// What the Rename page and its dialogs edit of an action: the rules in
// order and the settings the page shows. The page copies exactly these
// back into the sheet's working action when the sheet ends with OK, so the
// settings other pages store meanwhile stay theirs.
#pragma once

#include "actions/rename/RenameRule.h"

#include <vector>

class FolderNode;

namespace dialogs {

struct RenameEdit {
  std::vector<actions::renameRuleStruct> rules;
  bool moveInsertProjectCode = false;
  FolderNode* altDestinationFolder = nullptr;
  // Reset Counter was confirmed: the page's OK raises the sheet's flag, and
  // the counter goes to 0 with the sheet's OK.
  bool resetCounter = false;
  // The sheet creates the action: it has no counter to reset yet.
  bool newAction = false;
};

}  // namespace dialogs
