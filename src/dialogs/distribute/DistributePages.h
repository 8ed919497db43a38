// The sheet of the distribution action (kind 7): its page (by the prefix
// list or to the destination folder, refined by one of eleven rules), the
// Duplicate page and the String dialog of the rules that take a text.
#pragma once

#include "dialogs/actionpages/CActionPage.h"
#include "dialogs/presenters/CToolTipDlg.h"

namespace actions {
class APrefix;
class prefixListType;
}

namespace dialogs {

class SubDialogs;

// Type 8 ("Prefix in subfolder"): every entry's target text becomes a
// relative sub-folder path: / : * ? < > | and the double quote removed, one
// leading backslash removed, a final backslash added.
QString subFolderTarget(QString text);
void makeSubFolderTargets(actions::prefixListType& list);

class CPrefixActionPage final : public CActionPage {
 public:
  static constexpr int pageIdPrefix = 251;
  static constexpr int prefixRadio = 1371, folderRadio = 1372, noMatchDeleteCheck = 1335, allPrefixCheck = 1336;
  static constexpr int useRuleCheck = 1240, typeCombo = 1190, propertiesButton = 1241;
  static constexpr int createFolderCheck = 1079, unzipCheck = 1080, renameFirstCheck = 1345;

  CPrefixActionPage(FlowNode& context, ActionSheetHost& host);
  void onInit() override;
  void updateRules() override;
  void onCommand(int id) override;
  bool editPrefixList() override;
  bool onKillActive() override;
  QString getToolTipText(int controlId) const override;

 protected:
  std::unique_ptr<CToolTipPage> makeKindPage(ActionSheetPage page) override;

 private:
  actions::APrefix& action();
  // The distribute type the controls say, and what follows from it.
  void applyType();
  std::size_t renameRuleCount();
};

class CDuplicatePage final : public CToolTipPage {
 public:
  static constexpr int pageIdDuplicate = 407;
  static constexpr int modeCombo = 1190, separatorEdit = 1242, propertiesButton = 1241;

  CDuplicatePage(actions::APrefix& action, ActionSheetHost& host, SubDialogs& dialogs);
  void onInit() override;
  void updateRules() override;
  void onCommand(int id) override;
  bool onKillActive() override;

 private:
  actions::APrefix& action_;
  ActionSheetHost& host_;
  SubDialogs& dialogs_;
};

class CDistributeStringDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdString = 430;
  static constexpr int textEdit = 1319;
  static constexpr qsizetype maxTextLength = 199;

  CDistributeStringDlg(actions::APrefix& action, QString caption);
  void onInit() override;
  void onOK() override;

 private:
  actions::APrefix& action_;
};

}  // namespace dialogs
