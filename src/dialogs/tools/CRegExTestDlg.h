// "Test regular expression" (410), a modeless window: every change of the
// expression or the input parses the expression (case ignored) through the
// program's one translator of the dialect and matches the input, showing
// the verdict, the matched text and each match group, so the operator sees
// what templates and prefixes really match. Closing it changes nothing.
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"

namespace dialogs {

class CRegExTestDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdRegExTest = 410;
  static constexpr int expressionEdit = 1301;
  static constexpr int inputEdit = 1299;
  static constexpr int verdictText = 1078;
  static constexpr int outputText = 1300;
  static constexpr int groupList = 1320;

  CRegExTestDlg();

  bool hasOkButton() const override { return false; }
  void updateRules() override;

 private:
  void runTest();

  QString testedExpression_;
  QString testedInput_;
  bool tested_ = false;
};

}  // namespace dialogs
