#include "actions/ActionFactory.h"
#include "actions/ActionKinds.h"

namespace actions {

ACreo::ACreo() : ActionNode(kindInfo(actionCreo), false) {}

bool ACreo::doAction(File&) { failNotAvailable(); }

}  // namespace actions
