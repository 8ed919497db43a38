/*
 * Edits two independent positions in a filename, the pc fields for the project code and the pn
 * fields for the item code, on the template behind copy_. onInit spreads the settings over the
 * controls, updateRules greys out what the two main check boxes make irrelevant, and onKillActive
 * collects the controls again. Each half has its own switch, and a half that is switched off keeps
 * its stored from, to and direction. The switches work in opposite senses: ticking
 * extractProjectCode turns the project fields on, ticking itemAll turns the item fields off.
 */
#include "dialogs/templates/CProjectItemCodePage.h"

#include "app/CWException.h"
#include "dialogs/presenters/TextPositionControls.h"
#include "dialogs/templates/TemplatePositionFields.h"
#include "model/flow/FilenameTemplate.h"

namespace dialogs {

// The item code controls use ids that this class does not declare itself, such as fromEdit and
// leftRadio, while the project code controls have ids of their own. That keeps the two sets apart
// on one page. The template is held by reference and must outlive the page.
CProjectItemCodePage::CProjectItemCodePage(filenameTemplateType& copy)
    : CToolTipPage(pageIdProjectItemCode, QStringLiteral("Project and Item code"),
                   {{0, ControlKind::group, QStringLiteral("Project Code")},
                    {extractProjectCode, ControlKind::check, QStringLiteral("Extract Project Code")},
                    {projectFrom, ControlKind::edit, QStringLiteral("From")},
                    {projectTo, ControlKind::edit, QStringLiteral("To")},
                    {projectDirection, ControlKind::combo, QStringLiteral("Direction")},
                    {projectRelativeTo, ControlKind::check, QStringLiteral("Relative To field")},
                    {checkPageNumber, ControlKind::check,
                     QStringLiteral("Check pagenumber for project with pagenumbers")},
                    {0, ControlKind::group, QStringLiteral("Project Code position")},
                    {projectLeft, ControlKind::radio, QStringLiteral("Left")},
                    {projectRight, ControlKind::radio, QStringLiteral("Right")},
                    {0, ControlKind::group, QStringLiteral("Item Code")},
                    {itemAll, ControlKind::check, QStringLiteral("All")},
                    {fromEdit, ControlKind::edit, QStringLiteral("From"), Place::row, Width::number},
                    {toEdit, ControlKind::edit, QStringLiteral("To"), Place::row, Width::number},
                    {directionCombo, ControlKind::combo, QStringLiteral("Direction")},
                    {relativeToCheck, ControlKind::check, QStringLiteral("Relative To field")},
                    {canOverlap, ControlKind::check, QStringLiteral("Fields can overlap")},
                    {0, ControlKind::group, QStringLiteral("Item Code position")},
                    {leftRadio, ControlKind::radio, QStringLiteral("Left")},
                    {rightRadio, ControlKind::radio, QStringLiteral("Right")}}),
      copy_(copy) {}

void CProjectItemCodePage::onInit() {
  const FilenameTemplateSettings& s = copy_.settings;
  fillDirection(control(projectDirection), s.pcforward);
  fillDirection(control(directionCombo), s.pnforward);
  setText(projectFrom, positionFieldText(s.pcfrom));
  setText(projectTo, positionFieldText(s.pcto));
  setText(fromEdit, positionFieldText(s.pnfrom));
  setText(toEdit, positionFieldText(s.pnto));
  // One flag drives both radio buttons of a pair, so exactly one of them is set at the start.
  // onKillActive can therefore read the left one alone.
  setChecked(projectLeft, s.pcnumberforwards);
  setChecked(projectRight, !s.pcnumberforwards);
  setChecked(leftRadio, s.pnnumberforwards);
  setChecked(rightRadio, !s.pnnumberforwards);
  setChecked(projectRelativeTo, s.pcrelativeto);
  setChecked(relativeToCheck, s.pnrelativeto);
  setChecked(itemAll, s.pnall);
  setChecked(canOverlap, s.canoverlap);
  setChecked(checkPageNumber, s.checkpagenumber);
  // The setting is stored in the negative: nopccheck true means that no project code is extracted,
  // so the box shows its inverse. onKillActive inverts it again.
  setChecked(extractProjectCode, !s.nopccheck);
}

void CProjectItemCodePage::updateRules() {
  const bool all = checked(itemAll);
  // When the item code covers all, its range and the relative option don't apply. The direction
  // combo and the left and right buttons are not part of this rule.
  for (const int id : {fromEdit, toEdit, relativeToCheck}) setEnabled(id, !all);
  const bool extract = checked(extractProjectCode);
  for (const int id : {projectFrom, projectTo, projectLeft, projectRight, projectDirection, checkPageNumber}) {
    setEnabled(id, extract);
  }
  // This runs after the loop above, so the position rules are applied to controls whose basic
  // state has already been set from the extract box.
  updatePositionFields(*this, PositionFieldIds{.direction = projectDirection, .from = projectFrom, .to = projectTo,
                                               .left = projectLeft, .right = projectRight,
                                               .toDependent = projectRelativeTo});
  // Designated initializers leave the other ids at the defaults of PositionFieldIds, so just the
  // dependent check box is named for the item code.
  updatePositionFields(*this, PositionFieldIds{.toDependent = relativeToCheck});
}

bool CProjectItemCodePage::onKillActive() {
  // Stored only when every field passes: a refusal leaves the copy as it was.
  FilenameTemplateSettings s = copy_.settings;
  s.nopccheck = !checked(extractProjectCode);
  // The project range is read and checked only while extraction is on. Otherwise a wrong entry in
  // the disabled fields can't keep the operator on the page.
  if (!s.nopccheck) {
    readPositionField(*this, projectFrom, QStringLiteral("Project Code From"), s.pcfrom);
    readPositionField(*this, projectTo, QStringLiteral("Project Code To"), s.pcto);
    // As with the item code below, row 1 of the combo is forward and anything else is stored as
    // false.
    s.pcforward = control(projectDirection).current == 1;
    checkPositionPair(QStringLiteral("Project Code"), s.pcfrom, s.pcto);
  }
  s.pcnumberforwards = checked(projectLeft);
  s.pnnumberforwards = checked(leftRadio);
  s.pnrelativeto = checked(relativeToCheck);
  s.pcrelativeto = checked(projectRelativeTo);
  s.canoverlap = checked(canOverlap);
  s.pnall = checked(itemAll);
  // An item code that takes all is accepted only together with overlapping fields. For example,
  // itemAll ticked and canOverlap clear is refused, while both ticked passes. The test needs both
  // values from the controls, so it follows their assignment.
  if (s.pnall && !s.canoverlap) throwW("Itemcode all on is incompatible with fields can overlap option off");
  s.checkpagenumber = checked(checkPageNumber);
  // With itemAll set, the old item range stays in the settings and comes back when the box is
  // cleared later.
  if (!s.pnall) {
    readPositionField(*this, fromEdit, QStringLiteral("Item Code From"), s.pnfrom);
    readPositionField(*this, toEdit, QStringLiteral("Item Code To"), s.pnto);
    s.pnforward = control(directionCombo).current == 1;
    // The pair is checked after both ends have been read, since each read handles one field by
    // itself.
    checkPositionPair(QStringLiteral("Item Code"), s.pnfrom, s.pnto);
  }
  // This is the single write to the template, reached when no check above has thrown.
  copy_.settings = s;
  return true;
}

QString CProjectItemCodePage::getToolTipText(int controlId) const {
  switch (controlId) {
    case extractProjectCode: return QStringLiteral("Extract project code from filename");
    case projectLeft: return QStringLiteral("Count from the left / the beginning of the filename");
    case projectRight: return QStringLiteral("Count from the right / the end of the filename");
    case checkPageNumber:
      return QStringLiteral("If file matches a project with page numbers check that itemcode is a valid pagenumber for the project");
    // Controls without a text of their own here, including the item code fields, get the general
    // field help.
    default: return getFieldHelpText(controlId);
  }
}

}  // namespace dialogs
