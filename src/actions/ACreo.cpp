#include "actions/ActionFactory.h"
#include "actions/ActionKinds.h"

namespace actions {

ACreo::ACreo() : ActionNode(kindInfo(kindCreo), false) {}

bool ACreo::doAction(File&) { failNotAvailable(); }

}  // namespace actions
