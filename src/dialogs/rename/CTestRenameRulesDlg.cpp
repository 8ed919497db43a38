/*
 * Tries rename rules on a typed or dropped file name and shows the new name or the reason there is
 * none. The Test button passes the input text to testOutput, which first runs the intake check
 * with the action's template and applies the rules only when that succeeds. The rules and the
 * counter are the dialog's own copies, so a test leaves those of the caller unchanged.
 */
#include "dialogs/rename/CTestRenameRulesDlg.h"

#include "actions/ActionNode.h"
#include "actions/rename/RenameRules.h"
#include "engine/intake/Intake.h"
#include "model/files/File.h"
#include "model/flow/TemplateNode.h"

#include <QFileInfo>

namespace dialogs {

CTestRenameRulesDlg::CTestRenameRulesDlg(const actions::ActionNode& action, std::vector<actions::renameRuleStruct> rules,
                                         int counter)
    : CToolTipDlg(dialogIdTestRenameRules, true, QStringLiteral("Test rename rules"),
                  {{0, ControlKind::group, QStringLiteral("Test")},
                   {inputEdit, ControlKind::edit, QStringLiteral("Test input")},
                   {testButton, ControlKind::button, QStringLiteral("Test")},
                   // The whole row, as wide as a path: a long name loses its middle, the whole is its tooltip.
                   {outputEdit, ControlKind::value, QStringLiteral("Test output"), Place::row, Width::path}}),
      action_(action), rules_(std::move(rules)), counter_(counter) {}

void CTestRenameRulesDlg::onDropFiles(const QStringList& paths) {
  // Takes the first path when several files are dropped; the list must not be empty.
  setText(inputEdit, QFileInfo(paths.front()).fileName());
}

void CTestRenameRulesDlg::onCommand(int id) {
  if (id == testButton) setText(outputEdit, testOutput(text(inputEdit)));
}

QString CTestRenameRulesDlg::testOutput(const QString& input) const {
  File file;
  // The cast gives null when the action's parent is not a template.
  file.setFileTemplate(dynamic_cast<templateType*>(action_.parent));
  if (!intake::checkfile(file, input, nullptr)) return QStringLiteral("Filename not OK %1").arg(file.failure().message);
  // The rules work on this variable, and its content after the call is the result shown.
  QString name = input;
  int increment = 0;
  int rule = 0;
  const actions::RenameSettings settings{counter_, true, action_.moveInsertProjectCode};
  // The increment reported back is not added to counter_, so pressing Test again with the same
  // name starts from the same counter. The rule number is used only for the failure text.
  switch (actions::applyRenameRules(name, rules_, file, settings, increment, rule)) {
    case actions::renameMatched: return name;
    case actions::renameFailed: return QStringLiteral("Rules do not match filename, rule %1 failed").arg(rule);
    case actions::renameRetry: return QStringLiteral("Rules could not be applied, file will be moved to retry");
    case actions::renameWaitProjectCode: return QStringLiteral("Itemcode not in database");
    case actions::renameWaitMetadata: return QStringLiteral("Itemcode with ID not in database");
    // An outcome without a message of its own shows the name as the rules left it.
    default: return name;
  }
}

QString CTestRenameRulesDlg::getToolTipText(int controlId) const {
  switch (controlId) {
    case inputEdit: return QStringLiteral("Enter a text (or drag a file into the dialog box)");
    case outputEdit: return QStringLiteral("Displays the result after rules are applied");
    default: return {};
  }
}

}  // namespace dialogs
