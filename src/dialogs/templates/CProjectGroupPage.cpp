/*
 * Moves the pg fields of a FilenameTemplateSettings into a set of controls and back. onInit fills
 * the controls, updateRules enables them to suit the current choices, and onKillActive reads them
 * into the template behind copy_. The restricting group takes a side path: the picker run by
 * onCommand leaves its id in subGroupId_, and that id reaches the settings when the page is left.
 * onInit has to run before the others, because it also loads subGroupId_ from the settings.
 * Refused input leaves onKillActive as an exception, before anything is stored.
 */
#include "dialogs/templates/CProjectGroupPage.h"

#include "app/CWException.h"
#include "dialogs/flows/CSelectProjectGroupDlg.h"
#include "dialogs/forms/SubDialogs.h"
#include "dialogs/presenters/ControlFields.h"
#include "dialogs/presenters/TextPositionControls.h"
#include "dialogs/templates/TemplateDialogContext.h"
#include "dialogs/templates/TemplatePositionFields.h"
#include "model/flow/FlowModel.h"
#include "model/flow/ModelLookups.h"

namespace dialogs {

// The page keeps references to the template and the context, so both must outlive it. Rows with id
// 0 are group headings that no method here addresses. The chosenGroup label starts without text
// and gets it from onInit or onCommand.
CProjectGroupPage::CProjectGroupPage(filenameTemplateType& copy, TemplateDialogContext& context)
    : CToolTipPage(pageIdProjectGroup, QStringLiteral("Project Group"),
                   {{0, ControlKind::group, QStringLiteral("Project Group")},
                    {extractGroup, ControlKind::check, QStringLiteral("Extract Project Group")},
                    {groupFrom, ControlKind::edit, QStringLiteral("From")},
                    {groupTo, ControlKind::edit, QStringLiteral("To")},
                    {groupDirection, ControlKind::combo, QStringLiteral("Direction")},
                    {groupRelativeTo, ControlKind::check, QStringLiteral("Relative To field")},
                    {0, ControlKind::group, QStringLiteral("Position")},
                    {groupLeft, ControlKind::radio, QStringLiteral("Left")},
                    {groupRight, ControlKind::radio, QStringLiteral("Right")},
                    {0, ControlKind::group, QStringLiteral("Field type")},
                    {byName, ControlKind::radio, QStringLiteral("Name")},
                    {byCode, ControlKind::radio, QStringLiteral("Code")},
                    {byPartialName, ControlKind::radio, QStringLiteral("Partial Name")},
                    {partFrom, ControlKind::edit, QStringLiteral("From")},
                    {partTo, ControlKind::edit, QStringLiteral("To")},
                    {0, ControlKind::group, QStringLiteral("Projectgroup")},
                    {onlyLookIn, ControlKind::check, QStringLiteral("Only look in")},
                    {chooseGroup, ControlKind::button, QStringLiteral("Projectgroup")},
                    {chosenGroup, ControlKind::label, {}}}),
      copy_(copy), context_(context) {}

// A negative index means the id was not found; index 0 is a valid group, hence the comparison with
// >= 0.
bool CProjectGroupPage::groupExists(int id) const { return findServerFolderIndex(context_.model, id) >= 0; }

void CProjectGroupPage::onInit() {
  const FilenameTemplateSettings& s = copy_.settings;
  fillDirection(control(groupDirection), s.pgforward);
  setText(groupFrom, positionFieldText(s.pgfrom));
  setText(groupTo, positionFieldText(s.pgto));
  setText(partFrom, positionFieldText(s.pgpartfrom));
  setText(partTo, positionFieldText(s.pgpartto));
  setChecked(groupLeft, s.pgnumberforwards);
  setChecked(groupRight, !s.pgnumberforwards);
  setChecked(extractGroup, s.pgcheck);
  setChecked(groupRelativeTo, s.pgrelativeto);
  // This relies on the three ids being consecutive in the order of pgtype: 1229 gives 0 (name),
  // 1230 gives 1 (code) and 1231 gives 2 (partial name). Renumbering one of them would break the
  // mapping, which onKillActive writes out in reverse.
  for (const int id : {byName, byCode, byPartialName}) setChecked(id, unsigned(id - byName) == s.pgtype);
  setChecked(onlyLookIn, s.usesubgroup);
  subGroupId_ = s.subgroupid;
  // Without the restriction the label stays empty even if an id is stored. With it, an id that
  // can't be found shows a text instead of a name, and the negative index is not used as a
  // subscript.
  if (s.usesubgroup) {
    const int index = findServerFolderIndex(context_.model, s.subgroupid);
    // The lock is held while the name is read out of projectGroups.
    std::lock_guard lock(context_.model.quorvaneListsLock);
    setText(chosenGroup, index >= 0 ? context_.model.projectGroups[std::size_t(index)]->name
                                    : QStringLiteral("Old Projectgroup not valid"));
  }
}

void CProjectGroupPage::updateRules() {
  const bool partial = checked(byPartialName);
  // The part range has a meaning just for a partial name, and onKillActive likewise reads these
  // two fields for pgtype 2 alone.
  setEnabled(partFrom, partial);
  setEnabled(partTo, partial);
  updatePositionFields(*this, PositionFieldIds{.direction = groupDirection, .from = groupFrom, .to = groupTo,
                                               .left = groupLeft, .right = groupRight,
                                               .toDependent = groupRelativeTo});
}

void CProjectGroupPage::onCommand(int id) {
  if (id != chooseGroup) return;
  CSelectProjectGroupDlg picker(context_.model, subGroupId_);
  // Leaving the picker without OK keeps the earlier group and its label.
  if (context_.dialogs.run(picker) != IDOK) return;
  // The choice stays in the page for now; onKillActive copies it into the settings.
  subGroupId_ = picker.selectedId();
  std::lock_guard lock(context_.model.quorvaneListsLock);
  setText(chosenGroup, context_.model.projectGroups[std::size_t(picker.selectedIndex())]->name);
  requestPush();
}

bool CProjectGroupPage::onKillActive() {
  // All changes go into a local copy that is assigned back at the end, so an exception from a
  // field or pair check leaves copy_ as it was.
  FilenameTemplateSettings s = copy_.settings;
  s.pgcheck = checked(extractGroup);
  s.usesubgroup = checked(onlyLookIn);
  s.pgtype = checked(byPartialName) ? 2 : checked(byCode) ? 1 : 0;
  // With extraction off, the position fields are neither read nor checked, and the settings keep
  // their earlier from, to and direction values. The group restriction is not checked then either.
  if (s.pgcheck) {
    readPositionField(*this, groupFrom, QStringLiteral("Project Group From"), s.pgfrom);
    readPositionField(*this, groupTo, QStringLiteral("Project Group To"), s.pgto);
    // Row 1 of the direction combo stands for forward; another row, or no selection, stores false.
    s.pgforward = control(groupDirection).current == 1;
    checkPositionPair(QStringLiteral("Project Group"), s.pgfrom, s.pgto);
    if (s.pgtype == 2) {
      readPositionField(*this, partFrom, QStringLiteral("Partial Name From"), s.pgpartfrom);
      readPositionField(*this, partTo, QStringLiteral("Partial Name To"), s.pgpartto);
      checkPositionPair(QStringLiteral("Partial Name"), s.pgpartfrom, s.pgpartto);
    }
    // The id is looked up again here because a stored id may no longer belong to a group. An id of
    // a vanished group is accepted while onlyLookIn is off.
    if (s.usesubgroup && !groupExists(subGroupId_)) throwW("Please select valid projectgroup");
  }
  // The page shows these two, so they are stored with the rest.
  s.pgnumberforwards = checked(groupLeft);
  s.pgrelativeto = checked(groupRelativeTo);
  s.subgroupid = subGroupId_;
  copy_.settings = s;
  return true;
}

QString CProjectGroupPage::getToolTipText(int controlId) const {
  switch (controlId) {
    case groupFrom:
    case groupTo: return QStringLiteral("Determines which part of a project group name field must match");
    case extractGroup: return QStringLiteral("Extract project group from filename");
    case byName: return QStringLiteral("Find projectgroup by project group name");
    case byCode: return QStringLiteral("Find projectgroup by project group code");
    case byPartialName: return QStringLiteral("Find projectgroup by partial project group name");
    default: return getFieldHelpText(controlId);
  }
}

}  // namespace dialogs
