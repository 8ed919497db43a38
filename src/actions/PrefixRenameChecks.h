// The configuration check of an action's prefix lists (reloading the
// synchronised ones from their list files) and of its rename rules. The
// action's base check runs it after the project-group check.
#pragma once

class CErrorCheck;

namespace actions {

class ActionNode;

// The destination prefix list, then the status prefix list, then each rename rule.
void checkPrefixListsAndRenameRules(ActionNode& action, CErrorCheck& check);

}  // namespace actions
