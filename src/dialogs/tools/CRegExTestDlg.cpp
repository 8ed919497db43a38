/*
 * Tests a regular expression against an input while both are being typed. updateRules remembers
 * the pair it tested last, and runTest works on that remembered pair, filling the verdict, the
 * matched part and the groups. The results change only when one of the two texts does.
 */
#include "dialogs/tools/CRegExTestDlg.h"

#include "model/flow/AtlRegex.h"

namespace dialogs {

CRegExTestDlg::CRegExTestDlg()
    : CToolTipDlg(dialogIdRegExTest, true, QStringLiteral("Test regular expression"),
                  {{0, ControlKind::group, QStringLiteral("Regular Expression")},
                   {expressionEdit, ControlKind::edit, {}},
                   {0, ControlKind::group, QStringLiteral("Input")},
                   {inputEdit, ControlKind::edit, {}},
                   {0, ControlKind::group, QStringLiteral("Match")},
                   {verdictText, ControlKind::label, {}},
                   {0, ControlKind::group, QStringLiteral("Output")},
                   {outputText, ControlKind::label, {}},
                   {0, ControlKind::group, QStringLiteral("Match Groups")},
                   {groupList, ControlKind::list, {}}}) {
  setFocusControl(expressionEdit);
}

void CRegExTestDlg::updateRules() {
  // The rules run after every change; only a changed expression or input is tested again.
  if (tested_ && text(expressionEdit) == testedExpression_ && text(inputEdit) == testedInput_) return;
  // The flag lets the first call through, when both texts are still empty and equal to the
  // remembered ones.
  tested_ = true;
  testedExpression_ = text(expressionEdit);
  testedInput_ = text(inputEdit);
  runTest();
  requestPush();
}

void CRegExTestDlg::runTest() {
  // Cleared first, so the early returns below leave no output of an earlier match.
  setText(outputText, {});
  // Emptied before the parse as well: a failed parse shows no groups of an earlier expression.
  ControlState& groups = control(groupList);
  groups.items.clear();
  groups.current = -1;
  const AtlRegex expression(testedExpression_, false);
  if (!expression.isValid()) {
    setText(verdictText, QStringLiteral("Could not parse regular expression"));
    return;
  }
  AtlRegex::Match match;
  if (!expression.match(testedInput_, &match)) {
    setText(verdictText, QStringLiteral("Input does not match regular expression"));
    return;
  }
  // Only the matched part is shown: a match of "123" in "abc123" has start 3 and length 3.
  setText(outputText, testedInput_.mid(match.start, match.length));
  setText(verdictText, QStringLiteral("Input matches regular expression"));
  groups.items = match.groups;
}

}  // namespace dialogs
