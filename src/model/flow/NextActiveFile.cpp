/*
 * Picks the next file to work on from the group heads in a given state: highest priority first,
 * then list order.
 */
#include "model/flow/NextActiveFile.h"

#include "model/files/ActiveFiles.h"
#include "model/flow/ActionNodeBase.h"
#include "model/flow/FolderNode.h"

File* nextActiveFile(const ActiveFiles& list, int state, bool allowWithoutAction) {
  File* best = nullptr;
  int bestPriority = 0;
  list.forEachGroupHead(state, [&](File& first) {
    // A file without an action competes with priority 1, if such files are allowed at all.
    int priority = 1;
    if (const ActionNodeBase* action = first.getCurrentAction()) {
      if (action->isFlowStopped()) return;
      const FlowNode* folder = action->getGrandParent();
      // Files of a deactivated folder are passed over and stay in the list.
      if (folder && folder->type == nodeTypeFolder && static_cast<const FolderNode*>(folder)->settings.deactivated) return;
      priority = action->priority;
    } else if (!allowWithoutAction) {
      return;
    }
    if (!best || priority > bestPriority || (priority == bestPriority && ActiveFiles::listedBefore(first, *best))) {
      best = &first;
      bestPriority = priority;
    }
  });
  return best;
}
