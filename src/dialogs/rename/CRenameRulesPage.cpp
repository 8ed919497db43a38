/*
 * Edits an action's rename rules on a private copy, edit_, which reaches the action only through
 * onOK. The constructor fills the copy, onCommand changes it by the row selected in the list, and
 * fillList then rebuilds the list from it. List rows and rules keep the same order, so a row
 * number serves directly as an index into the rules. The rule dialog works on that same copy,
 * while the test dialog gets its own copy of the rules and leaves the page's rules alone.
 */
#include "dialogs/rename/CRenameRulesPage.h"

#include "actions/ActionNode.h"
#include "actions/rename/RenameRulesFile.h"
#include "dialogs/forms/SubDialogs.h"
#include "dialogs/presenters/Prompts.h"
#include "dialogs/rename/CRenameRuleDlg.h"
#include "dialogs/rename/CTestRenameRulesDlg.h"
#include "model/flow/FlowModel.h"
#include "model/settings/MetaFields.h"

#include <utility>

namespace dialogs {

namespace {
// Shared by Load and Save, so a saved rule file shows up again when loading.
const QString ruleFileFilter = QStringLiteral("XML (*.xml)");
}

CRenameRulesPage::CRenameRulesPage(actions::ActionNode& working, SubDialogs& dialogs, bool& resetCounter,
                                   bool newAction)
    : CToolTipPage(pageIdRename, QStringLiteral("Rename"),
                   {{0, ControlKind::group, QStringLiteral("Rules")},
                    {ruleList, ControlKind::list, {}},
                    {newButton, ControlKind::button, QStringLiteral("New")},
                    {editButton, ControlKind::button, QStringLiteral("Edit")},
                    {deleteButton, ControlKind::button, QStringLiteral("Delete")},
                    {upButton, ControlKind::button, QStringLiteral("Move Up")},
                    {downButton, ControlKind::button, QStringLiteral("Move Down")},
                    {0, ControlKind::group, QStringLiteral("List")},
                    {loadButton, ControlKind::button, QStringLiteral("Load")},
                    {saveButton, ControlKind::button, QStringLiteral("Save")},
                    {clearButton, ControlKind::button, QStringLiteral("Clear")},
                    {0, ControlKind::group, {}},
                    {testButton, ControlKind::button, QStringLiteral("Test")}}),
      working_(working), dialogs_(dialogs), resetCounter_(resetCounter) {
  // These three settings are the ones onOK writes back; a setting added here needs its line there
  // too, or edits to it are lost. The reset request is not taken from the action and starts as
  // false.
  edit_.rules = working_.renameRules;
  edit_.moveInsertProjectCode = working_.moveInsertProjectCode;
  edit_.altDestinationFolder = working_.altDestinationFolder;
  edit_.newAction = newAction;
}

void CRenameRulesPage::onInit() { fillList(); }

void CRenameRulesPage::fillList() {
  const FlowModel* model = working_.flowModel();
  // Without a flow model or its metadata fields the list still fills; metadata rules are then
  // described with no field names.
  const std::vector<metaFieldType> fields =
      model && model->metaFields ? model->metaFields->fields() : std::vector<metaFieldType>{};
  ControlState& list = control(ruleList);
  // The selection is read before the rebuild so that it can be put back afterwards.
  const int keep = list.current;
  list.items.clear();
  int number = 0;
  for (const actions::renameRuleStruct& rule : edit_.rules) {
    QStringList names;
    if (rule.type == actions::renameInsertMetadata) {
      for (const metaFieldType& field : fields) {
        // A metadata rule keeps its field's id as text in insert. Text that is not a number
        // converts to 0 and so matches only a field with id 0; without a match the names stay
        // empty.
        if (field.id == rule.insert.toInt()) names << field.name;
      }
    }
    list.items << rule.describe(++number, names);
  }
  // Keeps the selected row, or falls back to the last one when the list got shorter: deleting row
  // 2 of three rules leaves two, so row 1 is selected. An emptied list gives -1, which onCommand
  // treats as nothing selected.
  list.current = keep < list.items.size() ? keep : int(list.items.size()) - 1;
  requestPush();
}

void CRenameRulesPage::onCommand(int id) {
  std::vector<actions::renameRuleStruct>& rules = edit_.rules;
  ControlState& list = control(ruleList);
  const int row = list.current;
  // Edit, Delete and the two moves depend on this check before they index the rules with row.
  const bool selected = row >= 0 && std::size_t(row) < rules.size();
  if (id == newButton || (id == editButton && selected)) {
    // Edit passes a pointer into the vector, which growing or shrinking the vector would
    // invalidate. The append therefore waits until the dialog has ended, and it happens only when
    // the dialog made a new rule.
    CRenameRuleDlg rule(working_, edit_, id == editButton ? &rules[std::size_t(row)] : nullptr, dialogs_);
    if (dialogs_.run(rule) == IDOK && rule.created()) {
      rules.push_back(*rule.created());
      list.current = int(rules.size()) - 1;
    }
  } else if (id == deleteButton && selected) {
    // The selection stays on the same row, so the following rule moves under it; fillList corrects
    // it when the last row was removed.
    rules.erase(rules.begin() + row);
  } else if (id == upButton && selected && row > 0) {
    // The selection moves along with the rule, so repeated Move Up commands carry the same rule
    // further.
    std::swap(rules[std::size_t(row)], rules[std::size_t(row - 1)]);
    list.current = row - 1;
  } else if (id == downButton && selected && std::size_t(row + 1) < rules.size()) {
    std::swap(rules[std::size_t(row)], rules[std::size_t(row + 1)]);
    list.current = row + 1;
  } else if (id == loadButton) {
    const auto path = dialogs_.prompts().chooseFile(QStringLiteral("Load"), ruleFileFilter, false);
    // Cancelling leaves before the rules are cleared; a chosen file replaces the list instead of
    // adding to it.
    if (!path) return;
    rules.clear();
    if (!actions::importRenameRules(*path, rules)) dialogs_.prompts().message(QStringLiteral("Could not open file"));
  } else if (id == saveButton) {
    const auto path = dialogs_.prompts().chooseFile(QStringLiteral("Save"), ruleFileFilter, true);
    if (path && !actions::exportRenameRules(*path, rules)) dialogs_.prompts().message(QStringLiteral("Could not open file"));
  } else if (id == clearButton) {
    rules.clear();
  } else if (id == testButton) {
    // With a reset pending the test counts from 0, as the action will after the sheet's OK;
    // otherwise it starts at the action's present counter.
    CTestRenameRulesDlg test(working_, rules, edit_.resetCounter ? 0 : working_.renameCounter);
    dialogs_.run(test);
  }
  // Rebuilding after each change renumbers the descriptions, since a rule's number comes from its
  // position.
  fillList();
}

void CRenameRulesPage::onOK() {
  working_.renameRules = edit_.rules;
  working_.moveInsertProjectCode = edit_.moveInsertProjectCode;
  working_.altDestinationFolder = edit_.altDestinationFolder;
  // The sheet's flag is only ever raised here, so a page without a reset request leaves it as it
  // was.
  if (edit_.resetCounter) resetCounter_ = true;
}

QString CRenameRulesPage::getToolTipText(int controlId) const {
  switch (controlId) {
    case newButton: return QStringLiteral("Create a new rule it is added to the bottom of the list");
    case editButton: return QStringLiteral("Edit selected rule");
    case deleteButton: return QStringLiteral("Delete selected rule");
    case upButton: return QStringLiteral("Move selected rule one position up in the list");
    case downButton: return QStringLiteral("Move selected rule one position down in the list");
    case testButton: return QStringLiteral("Click to apply rules to text in test in field");
    case ruleList: return QStringLiteral("List with rules");
    default: return {};
  }
}

// The entries reuse the ids of the page's buttons, the same ids onCommand handles.
RowMenuItems CRenameRulesPage::rowMenu(int listId) const {
  if (listId != ruleList) return {};
  return {{editButton, QStringLiteral("Edit")},
          {deleteButton, QStringLiteral("Delete")},
          {upButton, QStringLiteral("Move Up")},
          {downButton, QStringLiteral("Move Down")}};
}

}  // namespace dialogs
