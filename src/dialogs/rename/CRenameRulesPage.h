// "Rename" (246), a page of the action sheet: the action's rename rules in
// order, with New, Edit, Delete, Move Up, Move Down, Load and Save of
// renamerules.xml, Clear and Test. The page edits its own copy of the rules
// and the settings it shows; the sheet's OK copies exactly these into the
// working action, and a confirmed Reset Counter raises the sheet's flag,
// which sets the counter to 0 when the sheet ends with OK.
#pragma once

#include "dialogs/presenters/CToolTipPage.h"
#include "dialogs/rename/RenameEdit.h"

namespace actions {
class ActionNode;
}

namespace dialogs {

class SubDialogs;

class CRenameRulesPage final : public CToolTipPage {
 public:
  static constexpr int pageIdRename = 246;
  static constexpr int ruleList = 1027, newButton = 32840, editButton = 32841, deleteButton = 32842, upButton = 32843,
                       downButton = 32844, loadButton = 32848, saveButton = 32849, clearButton = 32850,
                       testButton = 1005;

  // `working`: the sheet's working copy of the action; `resetCounter`: the
  // sheet's flag that its OK resets the counter; `newAction`: the sheet
  // creates it.
  CRenameRulesPage(actions::ActionNode& working, SubDialogs& dialogs, bool& resetCounter, bool newAction = false);

  void onInit() override;
  void onOK() override;
  void onCommand(int id) override;
  // A rule's menu (249): Edit, Delete, Move Up, Move Down.
  RowMenuItems rowMenu(int listId) const override;
  QString getToolTipText(int controlId) const override;

  const RenameEdit& edit() const { return edit_; }

 private:
  void fillList();

  actions::ActionNode& working_;
  SubDialogs& dialogs_;
  bool& resetCounter_;
  RenameEdit edit_;
};

}  // namespace dialogs
