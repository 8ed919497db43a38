/*
 * Handles the settings of the Quorvane upload action: the constructor sets the defaults,
 * readKindAttributes overlays the element's values and writeAttributes stores them again.
 */
#include "actions/ActionFactory.h"
#include "actions/ActionKinds.h"
#include "model/CSave.h"

namespace actions {

AMoveCopyQuorvane::AMoveCopyQuorvane(bool copyFlag) : ActionNode(kindInfo(actionUploadQuorvane), copyFlag) {
  setStatus = 1;
  overwriteRule = 1;
}

void AMoveCopyQuorvane::readKindAttributes(ElementAttributes& a, const ActionElementContext&) {
  overwriteRule = 1;
  // Held at a thousand times the stored value: 30 in the element becomes 30000 here, and
  // writeAttributes divides it back to 30.
  timeout = a.number(QStringLiteral("timeout")) * 1000;
  toFail = a.isOne(QStringLiteral("tofail"));
  // `uploadtype` wins over `note`. With only `note`, 1 gives type 1 and any other number gives 0;
  // with neither, uploadType keeps its value.
  const auto note = a.take(QStringLiteral("note"));
  if (const auto v = a.take(QStringLiteral("uploadtype"))) {
    uploadType = leadingNumber(*v);
  } else if (note) {
    uploadType = leadingNumber(*note) == 1 ? 1 : 0;
  }
  waitFile = a.isOne(QStringLiteral("waitfile"));
}

unsigned AMoveCopyQuorvane::writeAttributes(CSave& out) const {
  addIntAttribute(out, "move", isCopy ? 0 : 1);
  if (waitFile) {
    addIntAttribute(out, "timeout", timeout / 1000);
    addIntAttribute(out, "tofail", toFail ? 1 : 0);
  }
  addIntAttribute(out, "uploadtype", uploadType);
  addIntAttribute(out, "waitfile", waitFile ? 1 : 0);
  // The wait folder is kept as the destination folder.
  return waitFile ? unsigned{capDestinationFolder} : 0u;
}

bool AMoveCopyQuorvane::doAction(File&) { failNotAvailable(); }

}  // namespace actions
