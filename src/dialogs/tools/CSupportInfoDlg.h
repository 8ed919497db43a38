// The Support Info dialog (219): the support text, the program's version,
// and a button that opens the program folder. No OK button: Escape or the
// close box ends it.
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"

namespace dialogs {

class Prompts;

class CSupportInfoDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdSupportInfo = 219;
  static constexpr int infoText = 1310;
  static constexpr int versionText = 1311;
  static constexpr int openFolderButton = 1277;

  CSupportInfoDlg(QString supportInfo, QString versionInfo, QString programFolder, Prompts& prompts);
  bool hasOkButton() const override { return false; }
  void onInit() override;
  void onCommand(int id) override;

 private:
  QString supportInfo_;
  QString versionInfo_;
  QString programFolder_;
  Prompts& prompts_;
};

}  // namespace dialogs
