/*
 * Carries the publish action's settings from load to save as a plain list of the attributes whose
 * names start with `kv`, without interpreting them; doAction() only calls failNotAvailable().
 */
#include "actions/ActionFactory.h"
#include "actions/ActionKinds.h"
#include "model/CSave.h"

namespace actions {

AKorvendaPublish::AKorvendaPublish() : ActionNode(kindInfo(actionPublish), false) {}

void AKorvendaPublish::readKindAttributes(ElementAttributes& a, const ActionElementContext&) {
  korvenda = a.takeWhere([](const QString& name) { return name.startsWith(QLatin1String("kv")); });
}

unsigned AKorvendaPublish::writeAttributes(CSave& out) const {
  actions::writeAttributes(out, korvenda);
  return 0;
}

bool AKorvendaPublish::doAction(File&) { failNotAvailable(); }

}  // namespace actions
