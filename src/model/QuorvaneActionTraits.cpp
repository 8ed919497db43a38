/*
 * Answers questions about an action through the installed hooks; a null action gives -1 or false.
 */
#include "model/QuorvaneActionTraits.h"

#include "model/ActionNodeBase.h"

int QuorvaneActionTraits::waitStatus(const ActionNodeBase* action) const {
  if (action == nullptr || !waitStatusId) return -1;
  return waitStatusId(*action);
}

// Without a `keepsFile` hook the action's own copies() decides, so copying actions keep their
// file.
bool QuorvaneActionTraits::keeps(const ActionNodeBase* action) const {
  if (action == nullptr) return false;
  return keepsFile ? keepsFile(*action) : action->copies();
}

bool QuorvaneActionTraits::sets(const ActionNodeBase* action) const {
  return action != nullptr && setsStatus && setsStatus(*action);
}

QuorvaneActionTraits& quorvaneActionTraits() {
  static QuorvaneActionTraits traits;
  return traits;
}
