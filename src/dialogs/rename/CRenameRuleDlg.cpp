/*
 * Edits one rename rule, or makes a new one, with the type radio buttons deciding which other
 * controls matter. The constructor copies the rule into work_ and onInit shows it. updateRules
 * then follows the chosen type through the ruleTypes table, and onCommand opens the options that
 * some types have beyond the fields. onOK lays the controls' values over a copy of work_, refuses
 * bad input by throwing, and only then writes the result out. The table must stay in step with the
 * type numbers, since display, validation and stored rules all use them.
 */
#include "dialogs/rename/CRenameRuleDlg.h"

#include "actions/ActionNode.h"
#include "app/CWException.h"
#include "dialogs/forms/SubDialogs.h"
#include "dialogs/presenters/TextPositionControls.h"
#include "dialogs/rename/RenamePropertyDlgs.h"
#include "dialogs/rename/RenameEdit.h"
#include "model/flow/FlowModel.h"

namespace dialogs {

using actions::renameRuleStruct;

namespace {

// What each type enables; `insert` names label 1181 (none: it keeps its text).
struct RuleTypeControls {
  const char* caption;
  // Enables From, To, their sides, direction and relative-to, and makes onOK check both fields.
  bool fromTo;
  const char* insert;
  bool search;
  bool at;
  // Enables the button only; the dialog it opens is chosen in onCommand, where a type without a
  // case does nothing.
  bool properties;
};

// The index is the type number that rules store and the offset of the radio button from
// firstTypeRadio, so a moved row would give existing rules another set of controls. Row 3, for
// instance, enables From/To and At, so onOK checks three position fields for it.
constexpr RuleTypeControls ruleTypes[actions::renameRuleTypeCount] = {
    {"Delete Text", true, nullptr, false, false, true},
    {"Insert Text", false, "Insert", false, true, false},
    {"Search && Replace All", false, "Replace", true, false, false},
    {"Append from original filename", true, nullptr, false, true, false},
    {"Search && Replace", false, "Replace", true, false, false},
    {"Insert Project Code", false, nullptr, false, true, true},
    {"Insert Time stamp", false, "Timecode", false, true, false},
    {"Insert Stored Data", false, "Id", false, true, false},
    {"Insert Counter", false, nullptr, false, true, true},
    {"CREO pagenumber", true, nullptr, false, false, false},
    {"Insert full itemcode", false, nullptr, false, false, false},
    {"Check projectcode", false, nullptr, false, false, false},
    {"Insert from list", false, nullptr, false, true, true},
    {"Insert subfolder name", false, "Depth", false, true, false},
    {"Set custom field length", true, "Length", false, false, false},
    {"Insert from filename", true, nullptr, false, true, true},
};

std::vector<ControlSpec> ruleControls() {
  std::vector<ControlSpec> specs{{0, ControlKind::group, QStringLiteral("Type")}};
  for (int type = 0; type < actions::renameRuleTypeCount; ++type) {
    // The radio buttons come from the table, so their ids run on from firstTypeRadio in row order.
    specs.push_back({CRenameRuleDlg::firstTypeRadio + type, ControlKind::radio, QString::fromUtf8(ruleTypes[type].caption)});
  }
  const std::vector<ControlSpec> rest = {
      {0, ControlKind::group, QStringLiteral("Position"), Place::beside},
      {fromEdit, ControlKind::edit, QStringLiteral("From"), Place::row, Width::number},
      {toEdit, ControlKind::edit, QStringLiteral("To"), Place::beside, Width::number},
      {relativeToCheck, ControlKind::check, QStringLiteral("Relative To field")},
      {leftRadio, ControlKind::radio, QStringLiteral("Left")},
      {rightRadio, ControlKind::radio, QStringLiteral("Right"), Place::beside},
      {0, ControlKind::group, QStringLiteral("Direction"), Place::column},
      {directionCombo, ControlKind::combo, {}},
      {0, ControlKind::group, QStringLiteral("Text"), Place::column},
      {CRenameRuleDlg::searchLabel, ControlKind::label, QStringLiteral("Search")},
      {CRenameRuleDlg::searchEdit, ControlKind::edit, {}, Place::beside},
      {CRenameRuleDlg::metaFieldCombo, ControlKind::combo, {}},
      {CRenameRuleDlg::insertLabel, ControlKind::label, QStringLiteral("Insert")},
      {CRenameRuleDlg::insertEdit, ControlKind::edit, {}, Place::beside},
      {0, ControlKind::group, QStringLiteral("Insert position"), Place::column},
      {atLeftRadio, ControlKind::radio, QStringLiteral("Left")},
      {atRightRadio, ControlKind::radio, QStringLiteral("Right"), Place::beside},
      {0, ControlKind::group, QStringLiteral("At"), Place::column},
      {atEdit, ControlKind::edit, QStringLiteral("At"), Place::row, Width::number},
      {atDirectionCombo, ControlKind::combo, {}, Place::beside},
      {0, ControlKind::group, {}},
      {CRenameRuleDlg::mustMatchCheck, ControlKind::check, QStringLiteral("Move file to fail if rule does not match")},
      {CRenameRuleDlg::propertiesButton, ControlKind::button, QStringLiteral("Properties"), Place::beside},
  };
  specs.insert(specs.end(), rest.begin(), rest.end());
  return specs;
}

// Turns a refusal of validateField into an exception, which ends onOK before anything is stored;
// position and text are then unchanged.
void readPosition(const ControlFields& page, int id, const QString& name, int& position, QString& text) {
  const QString refused = validateField(page, id, name, position, text);
  if (!refused.isEmpty()) throwW("%s", refused);
}

}  // namespace

CRenameRuleDlg::CRenameRuleDlg(const actions::ActionNode& action, RenameEdit& edit, renameRuleStruct* edited,
                               SubDialogs& dialogs)
    : CToolTipDlg(dialogIdRenameRule, true, QStringLiteral("Rename Rule"), ruleControls()),
      action_(action), edit_(edit), edited_(edited), dialogs_(dialogs), metaFields_(*this, metaFieldCombo) {
  if (edited_) work_ = *edited_;
  // Held here until onOK, so that a folder chosen in the properties takes effect only with the
  // rule.
  chosenFolder_ = edit_.altDestinationFolder;
  moveFlag_ = edit_.moveInsertProjectCode;
  // Null when the parent is missing or is no templateType; noProjectCode_ then becomes true.
  const templateType* node = dynamic_cast<const templateType*>(action_.parent);
  noProjectCode_ = !node || !node->filenameTemplate || node->filenameTemplate->settings.nopccheck;
}

bool CRenameRuleDlg::movesOrCopiesToFolder() const { return action_.kind() == actionMoveCopyFolder; }

int CRenameRuleDlg::type() const {
  for (int type = 0; type < actions::renameRuleTypeCount; ++type) {
    if (checked(firstTypeRadio + type)) return type;
  }
  // Stands in while no radio button is checked, so the result still indexes ruleTypes as long as
  // work_.type does.
  return work_.type;
}

void CRenameRuleDlg::onInit() {
  fillDirection(control(directionCombo), work_.direction);
  fillDirection(control(atDirectionCombo), work_.atDirection);
  for (int type = 0; type < actions::renameRuleTypeCount; ++type) setChecked(firstTypeRadio + type, type == work_.type);
  setText(fromEdit, work_.fromText.left(positionFieldLength));
  setText(toEdit, work_.toText.left(positionFieldLength));
  setText(atEdit, work_.atText.left(positionFieldLength));
  setText(searchEdit, work_.search.left(499));
  setText(insertEdit, work_.insert.left(499));
  setChecked(atLeftRadio, work_.left);
  setChecked(atRightRadio, !work_.left);
  // These two belong to From/To; atLeftRadio and atRightRadio above are the side of the insert
  // position.
  setChecked(leftRadio, work_.numberForwards);
  setChecked(rightRadio, !work_.numberForwards);
  setChecked(mustMatchCheck, work_.mustMatch);
  setChecked(relativeToCheck, work_.relativeTo);
  FlowModel* model = action_.flowModel();
  // Without a model the codes count as not unique, which leaves renameCompleteItemCode disabled.
  const bool unique = model && model->itemCodeList().itemCodeUnique.load();
  const bool moveCopy = movesOrCopiesToFolder();
  // noProjectCode_ pulls two ways: it is needed for renameInsertProjectCode and rules out
  // renameCompleteItemCode.
  setEnabled(firstTypeRadio + actions::renameInsertProjectCode, noProjectCode_ && moveCopy);
  setEnabled(firstTypeRadio + actions::renameCompleteItemCode, unique && !noProjectCode_);
  setEnabled(firstTypeRadio + actions::renameInsertMetadata, moveCopy);
  setEnabled(firstTypeRadio + actions::renameInsertCounter, moveCopy);
  // For a metadata rule the insert text is the field's id, so "12" preselects the field with id
  // 12; a text that is no number is looked up as 0.
  metaFields_.fill(model, work_.insert.toInt());
}

void CRenameRuleDlg::updateRules() {
  const RuleTypeControls& controls = ruleTypes[type()];
  for (const int id : {fromEdit, toEdit, leftRadio, rightRadio}) setEnabled(id, controls.fromTo);
  setEnabled(directionCombo, controls.fromTo);
  setEnabled(relativeToCheck, controls.fromTo);
  // Must follow the setEnabled calls above: the relative-to box shows only while the To field is
  // enabled and numeric.
  updatePositionFields(*this, PositionFieldIds{.toDependent = relativeToCheck});
  setEnabled(insertEdit, controls.insert != nullptr);
  // The comparison keeps requestPush from being called again on each run once the label is right.
  if (controls.insert && text(insertLabel) != QLatin1String(controls.insert)) {
    setText(insertLabel, QString::fromUtf8(controls.insert));
    requestPush();
  }
  // The field list takes the place of the search controls, and the choice ends up in insertEdit
  // below.
  const bool metadata = type() == actions::renameInsertMetadata;
  setShown(metaFieldCombo, metadata);
  setShown(searchEdit, !metadata);
  setShown(searchLabel, !metadata);
  setEnabled(searchEdit, controls.search);
  setEnabled(atEdit, controls.at);
  setEnabled(atDirectionCombo, controls.at);
  // Left and Right of the insert position only for an At text.
  const bool atText = controls.at && !isNumericField(text(atEdit));
  // Greyed here, not hidden; an empty At field is no number, so it does not grey them.
  setEnabled(atLeftRadio, atText);
  setEnabled(atRightRadio, atText);
  setEnabled(propertiesButton, controls.properties);
  // takeChosenId reports a choice once, so a number typed into insertEdit later is not overwritten
  // by the next run.
  if (const int id = metaFields_.takeChosenId(); id != -1) {
    setText(insertEdit, QString::number(id));
    requestPush();
  }
}

void CRenameRuleDlg::onCommand(int id) {
  if (id != propertiesButton) return;
  // The options dialogs get work_, so it must carry the type chosen now, not the one the dialog
  // opened with.
  work_.type = type();
  switch (work_.type) {
    case actions::renameDelete:
    case actions::renameMovePart: {
      CDeleteOptionsDlg options(work_);
      dialogs_.run(options);
      break;
    }
    case actions::renameInsertProjectCode: {
      CInsertProjectcodeDlg options(moveFlag_, chosenFolder_, dialogs_);
      dialogs_.run(options);
      break;
    }
    case actions::renameInsertCounter: {
      CCounterDlg options(work_, edit_, dialogs_.prompts());
      dialogs_.run(options);
      break;
    }
    case actions::renameInsertFromXml: {
      CInsertFromListDlg options(work_, dialogs_.prompts());
      dialogs_.run(options);
      break;
    }
    default: break;
  }
}

void CRenameRuleDlg::onOK() {
  // Starts from work_ to keep the values that no control here shows; being a copy, it can be
  // dropped at any refusal.
  renameRuleStruct rule = work_;
  rule.type = type();
  const RuleTypeControls& controls = ruleTypes[rule.type];
  rule.direction = control(directionCombo).current == 1;
  rule.atDirection = control(atDirectionCombo).current == 1;
  // For other types the positions keep the values of work_, so their disabled fields cannot cause
  // a refusal.
  if (controls.fromTo) {
    readPosition(*this, fromEdit, QStringLiteral("From"), rule.fromPosition, rule.fromText);
    readPosition(*this, toEdit, QStringLiteral("To"), rule.toPosition, rule.toText);
  }
  if (controls.at) readPosition(*this, atEdit, QStringLiteral("At"), rule.atPosition, rule.atText);
  if (controls.fromTo) {
    // Runs once both numbers are read; From "3" with To "ab" gives 2 and -1 and passes.
    const QString refused = checkFromTo(QStringLiteral("Rename Rule"), rule.fromPosition, rule.toPosition);
    if (!refused.isEmpty()) throwW("%s", refused);
  }
  rule.numberForwards = checked(leftRadio);
  // The search field is hidden for renameInsertMetadata, so it cannot be demanded there.
  if (controls.search && type() != actions::renameInsertMetadata) {
    rule.search = text(searchEdit).left(499);
    if (rule.search.isEmpty()) throwW("Please enter some text in search field");
    if (const QChar illegal = findIllegalFieldChar(rule.search); illegal != QChar(0)) {
      throwW("Illegal character in search field %s", QString(illegal));
    }
  }
  rule.insert = text(insertEdit).left(499);
  // These two types use the insert text as a number as well: "2" gives a depth of 2, and text that
  // is no number gives 0.
  if (rule.type == actions::renameInsertSubFolder) rule.subfolderDepth = rule.insert.toInt();
  if (rule.type == actions::renamePageNumberWidth) rule.pageNumberLength = rule.insert.toInt();
  // Applies to each type, because insert is stored even where its field is disabled.
  if (const QChar illegal = findIllegalFieldChar(rule.insert); illegal != QChar(0)) {
    throwW("Illegal character in insert field %s", QString(illegal));
  }
  // The last refusal: the writes to edit_ and to the rule begin after it, so a throw leaves both
  // untouched.
  if (moveFlag_ && !chosenFolder_) throwW("Please select a folder (click properties)");
  if (moveFlag_) edit_.altDestinationFolder = chosenFolder_;
  edit_.moveInsertProjectCode = moveFlag_;
  rule.left = checked(atLeftRadio);
  rule.relativeTo = checked(relativeToCheck);
  rule.mustMatch = checked(mustMatchCheck);
  // An existing rule is overwritten in place; a new one is left in created_.
  if (edited_) {
    *edited_ = rule;
  } else {
    created_ = rule;
  }
}

QString CRenameRuleDlg::getToolTipText(int controlId) const {
  const QString onlyMoveCopy = movesOrCopiesToFolder() ? QString() : QStringLiteral(". Only available for move/copy action");
  // The numbers are offsets from firstTypeRadio, as in ruleTypes; an id with no case here goes on
  // to the second switch.
  switch (controlId - firstTypeRadio) {
    case 0: return QStringLiteral("Delete text");
    case 1: return QStringLiteral("Insert text");
    case 2: return QStringLiteral("Search && replace text");
    case 3: return QStringLiteral("Append substring from original filename - it is inserted left of the extension");
    case 4: return QStringLiteral("Search && replace all occurrences of text");
    case 5: return QStringLiteral("Insert Project Code") + onlyMoveCopy;
    case 6: return QStringLiteral("Insert timestamp - see help file for syntax");
    case 7:
      return QStringLiteral("Insert data stored in Vandrel database. Itemcode and projectcode are used as keys") + onlyMoveCopy;
    case 8: return QStringLiteral("Insert counter") + onlyMoveCopy;
    case 9: return QStringLiteral("Insert page number in CREO format");
    case 10:
      return QStringLiteral("If itemcode is allready in Vandrel database with a different projectcode the projectcode in "
                            "the filename is replaced with the one in the database");
    case 11: return QStringLiteral("Replaces a file projectcode with the one stored in Vandrel database");
    case 12: return QStringLiteral("Insert data from list in XML format");
    case 13: return QStringLiteral("Inserts name of subfolder of a given depth in root folder");
    case 14:
      return QStringLiteral("Inserts leading zeroes in custom number field in filename if field contains less digits than length");
    default: break;
  }
  switch (controlId) {
    case atLeftRadio: return QStringLiteral("Insert text to the left of text in at field");
    case atRightRadio: return QStringLiteral("Insert text to the right of text in at field");
    case insertEdit: return QStringLiteral("Text to insert");
    case searchEdit: return QStringLiteral("Search text");
    case relativeToCheck: return QStringLiteral("To field is relative to From field (eg. numbers of charcters to include)");
    default: return getFieldHelpText(controlId);
  }
}

}  // namespace dialogs
