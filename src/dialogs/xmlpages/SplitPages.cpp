/*
 * Lets the user edit a split action on two pages that share one action object. The main page takes
 * the length and separator of the page number, while the advanced page chooses between inserting
 * and replacing that number, and picks the splitter. Each page fills its controls from the action
 * in onInit, adjusts them in updateRules and writes them back in onKillActive, which can refuse
 * the input.
 */
#include "actions/ActionXml.h"
#include "actions/split/ASplit.h"
#include "app/CWException.h"
#include "dialogs/actionpages/ActionSheetHost.h"
#include "dialogs/presenters/Prompts.h"
#include "dialogs/presenters/TextPositionControls.h"
#include "dialogs/xmlpages/KindPages.h"

namespace dialogs {

namespace {

// The length and the separator are one character each.
void keepFirstCharacter(ControlFields& page, int id) {
  // Leaving early when there is nothing to cut avoids a needless push. A field holding "12" is cut
  // to "1".
  if (page.text(id).size() <= 1) return;
  page.setText(id, page.text(id).left(1));
  page.requestPush();
}

}  // namespace

CSplitActionPage::CSplitActionPage(FlowNode& context, ActionSheetHost& host)
    : CActionPage(context, std::make_unique<actions::ASplit>(), pageIdSplit,
                  {{lengthEdit, ControlKind::edit,
                    QStringLiteral("Length of pagenumber in generated file (leading zeroes are inserted)"), Place::row, Width::number},
                   {separatorEdit, ControlKind::edit, QStringLiteral("Separator between pagenumbers")}},
                  host) {}

// The cast holds because the constructor hands the base class an ASplit as its work object.
actions::ASplit& CSplitActionPage::action() { return static_cast<actions::ASplit&>(work()); }

// The advanced page receives a reference to this page's action, so both edit the same object.
// Other page kinds give null.
std::unique_ptr<CToolTipPage> CSplitActionPage::makeKindPage(ActionSheetPage page) {
  if (page == ActionSheetPage::splitAdvanced) return std::make_unique<CSplitAdvancedPage>(action(), host().prompts);
  return nullptr;
}

void CSplitActionPage::onInit() {
  setText(lengthEdit, QString::number(action().pageNumberLength).left(1));
  setText(separatorEdit, QString(action().pageSeparator));
  CActionPage::onInit();
}

void CSplitActionPage::updateRules() {
  CActionPage::updateRules();
  keepFirstCharacter(*this, lengthEdit);
  keepFirstCharacter(*this, separatorEdit);
}

// Both fields are checked before either is stored, so refused input leaves the action's length and
// separator as they were. A length of 0 is refused, as the number must be positive.
bool CSplitActionPage::onKillActive() {
  const int length = actions::leadingNumber(text(lengthEdit).left(positionFieldLength));
  if (length <= 0) throwW("Page number length must be a positive number");
  const QString separator = text(separatorEdit).left(1);
  // The test for empty comes first, because separator[0] needs a character to look at. "-" passes;
  // "7" and "," do not.
  if (separator.isEmpty() || separator[0].isDigit() || separator[0] == u',') {
    throwCode(separatorEdit, "Page number separator cannot be a number, a comma or empty");
  }
  action().pageNumberLength = length;
  action().pageSeparator = separator[0];
  return CActionPage::onKillActive();
}

// The page keeps references to the action and the prompts, so both must outlive it.
CSplitAdvancedPage::CSplitAdvancedPage(actions::ASplit& action, Prompts& prompts)
    : CToolTipPage(pageIdSplitAdvanced, QStringLiteral("Advanced"),
                   {{0, ControlKind::group, QStringLiteral("Insert pagenumber")},
                    {insertRadio, ControlKind::radio, QStringLiteral("Insert pagenumber in filename")},
                    {replaceRadio, ControlKind::radio, QStringLiteral("Replace existing page number in filename")},
                    {0, ControlKind::group, QStringLiteral("Insert position")},
                    {atEdit, ControlKind::edit, QStringLiteral("At"), Place::row, Width::number},
                    {atDirectionCombo, ControlKind::combo, {}},
                    {0, ControlKind::group, QStringLiteral("Position")},
                    {atLeftRadio, ControlKind::radio, QStringLiteral("Left")},
                    {atRightRadio, ControlKind::radio, QStringLiteral("Right")},
                    {multiPageCheck, ControlKind::check, QStringLiteral("Accept multipage pdf in project without pagenumbers")},
                    {renameSingleCheck, ControlKind::check, QStringLiteral("Rename single page PDF")},
                    {0, ControlKind::group, QStringLiteral("Split Using")},
                    {splitterCombo, ControlKind::combo, QStringLiteral("Split Using")}}),
      action_(action), prompts_(prompts) {}

void CSplitAdvancedPage::onInit() {
  setChecked(replaceRadio, action_.replacePageNumber);
  setChecked(insertRadio, !action_.replacePageNumber);
  fillDirection(control(atDirectionCombo), action_.pnForward);
  setText(atEdit, action_.pnToText.left(positionFieldLength));
  setChecked(atLeftRadio, action_.pnLeft);
  setChecked(atRightRadio, !action_.pnLeft);
  setChecked(multiPageCheck, action_.multiPageAll);
  setChecked(renameSingleCheck, action_.renameSingle);
  // The ActivePDF Toolkit is our stand-in, always at hand: "Active Toolkit" is always offered.
  ControlState& splitter = control(splitterCombo);
  splitter.items = {QStringLiteral("Internal"), QStringLiteral("Acrobat"), QStringLiteral("Active Toolkit")};
  // A stored splitter outside the list's rows 0 to 2 selects nothing. A value of 3, for example,
  // gives -1, which onKillActive then leaves unsaved.
  splitter.current = action_.splitter >= 0 && action_.splitter < splitter.items.size() ? action_.splitter : -1;
  updateRules();
}

// The choice between replace and insert goes into the action at once, not only when the page is
// left, because the enabling below reads it from there. The position controls matter only when a
// number is inserted.
void CSplitAdvancedPage::updateRules() {
  action_.replacePageNumber = checked(replaceRadio);
  for (int id : {atDirectionCombo, atEdit, atLeftRadio, atRightRadio}) setEnabled(id, !action_.replacePageNumber);
  updateAtPositionFields(*this);
}

bool CSplitAdvancedPage::onKillActive() {
  // Brings replacePageNumber in line with the radio buttons before the branch below depends on it.
  updateRules();
  if (!action_.replacePageNumber) {
    // A non-empty result is the reason for refusal: it is shown and the page stays active. The
    // settings further down are then not yet written.
    const QString refused = validateField(*this, atEdit, QStringLiteral("At"), action_.pnTo, action_.pnToText);
    if (!refused.isEmpty()) {
      prompts_.message(refused);
      return false;
    }
    // Row 1 of the direction list means forward. In replace mode this is skipped and the stored
    // direction is kept.
    action_.pnForward = control(atDirectionCombo).current == 1;
  }
  action_.multiPageAll = checked(multiPageCheck);
  action_.renameSingle = checked(renameSingleCheck);
  action_.pnLeft = checked(atLeftRadio);
  // With no row selected, the action keeps its earlier splitter, including a value that the list
  // could not show.
  if (control(splitterCombo).current >= 0) action_.splitter = control(splitterCombo).current;
  return true;
}

QString CSplitAdvancedPage::getToolTipText(int controlId) const {
  switch (controlId) {
    case renameSingleCheck:
      return QStringLiteral("Preserve original filename or rename file (by replacing or inserting pagenumber)");
    case insertRadio:
      return QStringLiteral("Insert pagenumber in filename");
    case replaceRadio:
      return QStringLiteral("Replace existing pagenumber in filename");
    default:
      return CToolTipPage::getToolTipText(controlId);
  }
}

}  // namespace dialogs
