// "Rename Rule" (247): one rename rule of the sixteen types, edited on a
// working rule; the type decides which fields are enabled and which
// property dialog "Properties" opens (Delete options, Insert Projectcode,
// Counter, Insert from list). OK writes the rule back or makes the new rule
// the page appends.
#pragma once

#include "actions/rename/RenameRule.h"
#include "dialogs/presenters/CToolTipDlg.h"
#include "dialogs/presenters/MetaFieldCombo.h"

#include <optional>

class FolderNode;

namespace actions {
class ActionNode;
}

namespace dialogs {

class SubDialogs;
struct RenameEdit;

class CRenameRuleDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdRenameRule = 247;
  static constexpr int firstTypeRadio = 1371, searchEdit = 1175, insertEdit = 1174, searchLabel = 1180,
                       insertLabel = 1181, metaFieldCombo = 1083, mustMatchCheck = 1184, propertiesButton = 1241;

  CRenameRuleDlg(const actions::ActionNode& action, RenameEdit& edit, actions::renameRuleStruct* edited,
                 SubDialogs& dialogs);

  void onInit() override;
  void onOK() override;
  void updateRules() override;
  void onCommand(int id) override;
  QString getToolTipText(int controlId) const override;

  int type() const;
  // After OK for a new rule: the rule to append.
  const std::optional<actions::renameRuleStruct>& created() const { return created_; }

 private:
  bool movesOrCopiesToFolder() const;

  const actions::ActionNode& action_;
  RenameEdit& edit_;
  actions::renameRuleStruct* edited_;
  SubDialogs& dialogs_;
  actions::renameRuleStruct work_;
  bool moveFlag_ = false;
  FolderNode* chosenFolder_ = nullptr;
  bool noProjectCode_ = false;
  MetaFieldCombo metaFields_;
  std::optional<actions::renameRuleStruct> created_;
};

}  // namespace dialogs
