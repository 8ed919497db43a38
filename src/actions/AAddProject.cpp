/*
 * Loads and saves the settings of the add-project action, but does not carry the action out:
 * doAction() ends in failNotAvailable(). The attribute names in the reader and the writer have to
 * stay in step, or a setting is lost between saving and loading.
 */
#include "actions/ActionFactory.h"
#include "actions/ActionKinds.h"
#include "model/CSave.h"

namespace actions {

AAddProject::AAddProject() : ActionNode(kindInfo(actionAddProject), false) { setProjectGroup = 1; }

void AAddProject::readKindAttributes(ElementAttributes& a, const ActionElementContext&) {
  checkProjectGroup = a.notZero(QStringLiteral("checkprojectgroup"));
  pageRange = a.number(QStringLiteral("pagerange"));
  customViewId = a.number(QStringLiteral("customviewid"));
  areaId = a.number(QStringLiteral("areaid"));
  // `maxPage` and `waitTime` keep the value they already have when their attribute is absent.
  if (const auto v = a.take(QStringLiteral("maxpage"))) maxPage = leadingNumber(*v);
  if (const auto v = a.take(QStringLiteral("waittime"))) waitTime = leadingNumber(*v);
  useCustomView = a.isOne(QStringLiteral("usecustomview"));
}

unsigned AAddProject::writeAttributes(CSave& out) const {
  addIntAttribute(out, "checkprojectgroup", checkProjectGroup ? 1 : 0);
  addIntAttribute(out, "pagerange", pageRange);
  addIntAttribute(out, "customviewid", customViewId);
  addIntAttribute(out, "areaid", areaId);
  addIntAttribute(out, "maxpage", maxPage);
  addIntAttribute(out, "waittime", waitTime);
  out.addBoolAttribute(QStringLiteral("usecustomview"), useCustomView);
  return 0;
}

bool AAddProject::doAction(File&) { failNotAvailable(); }

}  // namespace actions
