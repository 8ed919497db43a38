/*
 * Edits the extra properties of four kinds of rename rule. Three of the dialogs fill their
 * controls from the rule in onInit and write them back in onOK, so the rule keeps its values when
 * the dialog ends without OK. The project code dialog instead writes through references to the
 * caller's flag and folder while it is open, and settles the folder when it is destroyed. A
 * confirmed counter reset goes into the edit state shared with the page, not into the rule.
 */
#include "dialogs/rename/RenamePropertyDlgs.h"

#include "app/CWException.h"
#include "dialogs/folderlist/CSelectFolderDlg.h"
#include "dialogs/forms/SubDialogs.h"
#include "dialogs/presenters/Prompts.h"
#include "dialogs/rename/RenameEdit.h"
#include "model/flow/FolderNode.h"

namespace dialogs {

using actions::renameRuleStruct;

CCounterDlg::CCounterDlg(renameRuleStruct& rule, RenameEdit& edit, Prompts& prompts)
    : CToolTipDlg(dialogIdCounter, true, QStringLiteral("Counter properties"),
                  {{0, ControlKind::group, QStringLiteral("Type")},
                   {numbersRadio, ControlKind::radio, QStringLiteral("Numbers")},
                   {lettersRadio, ControlKind::radio, QStringLiteral("Letters")},
                   {0, ControlKind::group, QStringLiteral("Integer Operation")},
                   {noneRadio, ControlKind::radio, QStringLiteral("None")},
                   {moduloRadio, ControlKind::radio, QStringLiteral("Modulos")},
                   {divisionRadio, ControlKind::radio, QStringLiteral("Division")},
                   {operationNumber, ControlKind::edit, {}, Place::row, Width::number},
                   {0, ControlKind::group, {}},
                   {lengthEdit, ControlKind::edit, QStringLiteral("Minimum Length"), Place::row, Width::number},
                   {incrementEdit, ControlKind::edit, QStringLiteral("Increment counter by"), Place::row, Width::number},
                   {resetButton, ControlKind::button, QStringLiteral("Reset Counter")}}),
      rule_(rule), edit_(edit), prompts_(prompts) {}

void CCounterDlg::onInit() {
  // Zero means numbers and anything else shows as letters; onOK stores letters as 1.
  setChecked(numbersRadio, rule_.counterType == 0);
  setChecked(lettersRadio, rule_.counterType != 0);
  // Relies on the three radio ids being consecutive in the order none, modulo, division: operation
  // 1 checks 1376 + 1 = 1377, modulo. Renumbering the controls would select the wrong one.
  for (const int id : {noneRadio, moduloRadio, divisionRadio}) setChecked(id, id - noneRadio == rule_.counterOperation);
  setText(lengthEdit, QString::number(rule_.counterLength));
  setText(operationNumber, QString::number(rule_.counterOperationNumber));
  setText(incrementEdit, QString::number(rule_.counterIncrement));
  // Stays disabled when the action is still being created, and also when the dialog is reopened
  // after a reset was already confirmed.
  setEnabled(resetButton, !edit_.newAction && !edit_.resetCounter);
}

// The number has a meaning only together with modulo or division.
void CCounterDlg::updateRules() { setEnabled(operationNumber, !checked(noneRadio)); }

void CCounterDlg::onCommand(int id) {
  if (id != resetButton) return;
  // Takes effect when the sheet ends with OK (the page stores it then).
  if (prompts_.askYesNo(QStringLiteral("Really reset counter?\nThis will affect all rename rules in this actions list"))) {
    // Kept in the shared edit state because the counter belongs to the action and not to this one
    // rule; the request does not depend on this dialog's OK.
    edit_.resetCounter = true;
    setEnabled(resetButton, false);
  }
}

void CCounterDlg::onOK() {
  // The fields are collected and checked on a copy, so refused input throws before the rule itself
  // is touched.
  renameRuleStruct copy = rule_;
  copy.counterType = checked(numbersRadio) ? 0 : 1;
  // Must give the same numbers that onInit derives from the radio ids: 0 none, 1 modulo, 2
  // division.
  copy.counterOperation = checked(moduloRadio) ? 1 : checked(divisionRadio) ? 2 : 0;
  // Empty or non-numeric text converts to 0 in all three fields. That passes for length and
  // increment, but is refused as the operation number once modulo or division is chosen.
  copy.counterLength = text(lengthEdit).toInt();
  copy.counterOperationNumber = text(operationNumber).toInt();
  copy.counterIncrement = text(incrementEdit).toInt();
  // The operation number is checked only when an operation is selected, so with None a leftover 0
  // is accepted. One is refused as well, since modulo 1 would always give 0 and division by 1
  // would change nothing.
  if (copy.counterLength < 0 || copy.counterIncrement < 0 ||
      (copy.counterOperation != 0 && copy.counterOperationNumber <= 1)) {
    throwW("Length and Increment cannot be a negative numbers.\nThe number in integer operation must be larger than one\n");
  }
  rule_ = copy;
}

QString CCounterDlg::getToolTipText(int controlId) const {
  switch (controlId) {
    case resetButton: return QStringLiteral("Reset the counter that this action uses to zero");
    case lengthEdit:
      return QStringLiteral("Minimum length of the counter, letters are padded with A (so D with length 3 will be AAD) "
                            "numbers with zero (so 42 with length 3 will be 042)");
    case operationNumber: return QStringLiteral("Number used for integer operation");
    case incrementEdit: return QStringLiteral("Increment the counter by thia much when rule is applied");
    case numbersRadio: return QStringLiteral("Insert number (0,1,2 ...)");
    case lettersRadio: return QStringLiteral("Insert letter (A,B,C ...)");
    case noneRadio: return QStringLiteral("Do not perform any integer operation one the counter before it is inserted");
    case moduloRadio: return QStringLiteral("Take the modulos of the counter before it is inserted");
    case divisionRadio: return QStringLiteral("Divide the counter before it is inserted");
    default: return {};
  }
}

CDeleteOptionsDlg::CDeleteOptionsDlg(renameRuleStruct& rule)
    : CToolTipDlg(dialogIdDeleteOptions, true, QStringLiteral("Delete options"),
                  {{deleteExtractedCheck, ControlKind::check, QStringLiteral("Delete extracted text")},
                   {deleteAllCheck, ControlKind::check, QStringLiteral("Delete text in From && To fields?")}}),
      rule_(rule) {}

void CDeleteOptionsDlg::onInit() {
  setChecked(deleteAllCheck, rule_.deleteAll);
  // A delete rule has no extracted text to offer, so the box is hidden. It is still filled on the
  // next line, because onOK reads both boxes and would otherwise overwrite the stored value.
  setShown(deleteExtractedCheck, rule_.type != actions::renameDelete);
  setChecked(deleteExtractedCheck, rule_.deleteExtracted);
}

void CDeleteOptionsDlg::onOK() {
  rule_.deleteAll = checked(deleteAllCheck);
  rule_.deleteExtracted = checked(deleteExtractedCheck);
}

QString CDeleteOptionsDlg::getToolTipText(int controlId) const {
  switch (controlId) {
    case deleteAllCheck:
      return QStringLiteral("From && To fields - does not apply to numbers, eg DELETE 1 TO _ will also delete the _ character");
    case deleteExtractedCheck: return QStringLiteral("Delete the text that was extracted");
    default: return {};
  }
}

// document_ holds the chosen path apart from the rule, so browsing changes nothing in the rule
// until OK.
CInsertFromListDlg::CInsertFromListDlg(renameRuleStruct& rule, Prompts& prompts)
    : CToolTipDlg(dialogIdInsertFromList, true, QStringLiteral("Insert from list properties"),
                  {{0, ControlKind::group, QStringLiteral("XPath")},
                   {xpathEdit, ControlKind::edit, {}},
                   {0, ControlKind::group, QStringLiteral("List (XML document)")},
                   {documentLabel, ControlKind::label, {}, Place::row, Width::path},
                   {browseButton, ControlKind::button, QStringLiteral("Browse XML file")}}),
      rule_(rule), prompts_(prompts), document_(rule.xmlDocument) {}

void CInsertFromListDlg::onInit() {
  // The hint is only label text. OK stores document_ and not the label, so the hint cannot end up
  // in the rule as a path.
  setText(documentLabel, document_.isEmpty() ? QStringLiteral("(Click browse to select XML file)") : document_);
  setText(xpathEdit, rule_.xpath);
}

void CInsertFromListDlg::onCommand(int id) {
  if (id != browseButton) return;
  // A cancelled prompt yields no path and leaves the earlier choice in place.
  if (const auto path = prompts_.chooseFile(QStringLiteral("Browse XML file"), QStringLiteral("XML List (*.xml)"), false)) {
    document_ = path->left(499);
    setText(documentLabel, document_);
  }
}

void CInsertFromListDlg::onOK() {
  // Keeps at most 499 characters: a text of 520 loses its last 21, a shorter one is stored whole.
  // A browsed path was already limited the same way when it was picked.
  rule_.xpath = text(xpathEdit).left(499);
  rule_.xmlDocument = document_;
}

// Both the flag and the folder pointer are held by reference and must outlive the dialog, whose
// destructor still uses them.
CInsertProjectcodeDlg::CInsertProjectcodeDlg(bool& moveFlag, FolderNode*& folder, SubDialogs& dialogs)
    : CToolTipDlg(dialogIdInsertProjectcode, true, QStringLiteral("Insert Projectcode properties"),
                  {{moveCheck, ControlKind::check, QStringLiteral("Move to folder if projectcode does not exist")},
                   {folderLabel, ControlKind::label, {}, Place::row, Width::path},
                   {browseButton, ControlKind::button, QStringLiteral("Browse")}}),
      moveFlag_(moveFlag), folder_(folder), dialogs_(dialogs) {}

// Dropping the folder waits until the dialog goes away, so unchecking and checking the box again
// while it is open does not lose the chosen folder. Afterwards a folder is set only if the move is
// wanted.
CInsertProjectcodeDlg::~CInsertProjectcodeDlg() {
  if (!moveFlag_) folder_ = nullptr;
}

void CInsertProjectcodeDlg::showFolder() {
  setText(folderLabel, folder_ ? folder_->name : QStringLiteral("(Click browse to select a folder)"));
}

void CInsertProjectcodeDlg::onInit() {
  // The box has to be set before updateRules first runs, because updateRules copies the box into
  // the caller's flag and would otherwise overwrite the stored value.
  setChecked(moveCheck, moveFlag_);
  showFolder();
}

void CInsertProjectcodeDlg::updateRules() {
  // The caller's flag follows the box directly, as there is no onOK here to store it; the folder
  // controls are usable only while the move is checked.
  moveFlag_ = checked(moveCheck);
  setEnabled(browseButton, moveFlag_);
  setEnabled(folderLabel, moveFlag_);
}

void CInsertProjectcodeDlg::onCommand(int id) {
  if (id != browseButton) return;
  // The present folder is passed along to the chooser. A null result means nothing was picked and
  // keeps both the folder and its label.
  if (FolderNode* chosen = dialogs_.chooseFolder(folder_, CSelectFolderDlg::allFolders)) {
    folder_ = chosen;
    showFolder();
  }
}

QString CInsertProjectcodeDlg::getToolTipText(int controlId) const {
  return controlId == moveCheck ? QStringLiteral("Move file to this folder if itemcode is not in Vandrel database") : QString();
}

}  // namespace dialogs
