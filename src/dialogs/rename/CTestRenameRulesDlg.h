// "Test rename rules" (522): a name checked by the action's filename
// template as an arriving file is, then renamed by the rules in list order,
// with the result or the reason it failed. Changes nothing.
#pragma once

#include "actions/rename/RenameRule.h"
#include "dialogs/presenters/CToolTipDlg.h"

#include <vector>

namespace actions {
class ActionNode;
}

namespace dialogs {

class CTestRenameRulesDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdTestRenameRules = 522;
  static constexpr int inputEdit = 1176, outputEdit = 1177, testButton = 1005;

  CTestRenameRulesDlg(const actions::ActionNode& action, std::vector<actions::renameRuleStruct> rules, int counter);

  void onCommand(int id) override;
  QString getToolTipText(int controlId) const override;
  // A dropped file's name, without its folder, becomes the test input.
  bool acceptsDroppedFiles() const override { return true; }
  void onDropFiles(const QStringList& paths) override;

  QString testOutput(const QString& input) const;

 private:
  const actions::ActionNode& action_;
  std::vector<actions::renameRuleStruct> rules_;
  int counter_;
};

}  // namespace dialogs
