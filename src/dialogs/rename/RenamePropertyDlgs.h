// The property dialogs of four rename rule types: "Counter properties"
// (255), "Delete options" (523), "Insert from list properties" (495) and
// "Insert Projectcode properties" (366). The first three work on a copy of
// the Rename Rule dialog's working rule and write it back on OK; Insert
// Projectcode edits the move flag and folder in place and has no OK.
#pragma once

#include "actions/rename/RenameRule.h"
#include "dialogs/presenters/CToolTipDlg.h"

class FolderNode;

namespace dialogs {

class Prompts;
class SubDialogs;
struct RenameEdit;

class CCounterDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdCounter = 255;
  static constexpr int numbersRadio = 1371, lettersRadio = 1372, noneRadio = 1376, moduloRadio = 1377,
                       divisionRadio = 1378, operationNumber = 1252, resetButton = 1250, lengthEdit = 1251,
                       incrementEdit = 1253;

  CCounterDlg(actions::renameRuleStruct& rule, RenameEdit& edit, Prompts& prompts);
  void onInit() override;
  void onOK() override;
  void updateRules() override;
  void onCommand(int id) override;
  QString getToolTipText(int controlId) const override;

 private:
  actions::renameRuleStruct& rule_;
  RenameEdit& edit_;
  Prompts& prompts_;
};

class CDeleteOptionsDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdDeleteOptions = 523;
  static constexpr int deleteExtractedCheck = 1184, deleteAllCheck = 1183;

  explicit CDeleteOptionsDlg(actions::renameRuleStruct& rule);
  void onInit() override;
  void onOK() override;
  QString getToolTipText(int controlId) const override;

 private:
  actions::renameRuleStruct& rule_;
};

class CInsertFromListDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdInsertFromList = 495;
  static constexpr int xpathEdit = 1364, browseButton = 1032, documentLabel = 1035;

  CInsertFromListDlg(actions::renameRuleStruct& rule, Prompts& prompts);
  void onInit() override;
  void onOK() override;
  void onCommand(int id) override;

 private:
  actions::renameRuleStruct& rule_;
  Prompts& prompts_;
  QString document_;
};

class CInsertProjectcodeDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdInsertProjectcode = 366;
  static constexpr int moveCheck = 1185, browseButton = 1031, folderLabel = 1034;

  // Edits `moveFlag` and `folder` in place (Browse picks it in the folder
  // list); a folder is dropped when the dialog closes with the move unchecked.
  CInsertProjectcodeDlg(bool& moveFlag, FolderNode*& folder, SubDialogs& dialogs);
  ~CInsertProjectcodeDlg() override;
  void onInit() override;
  void updateRules() override;
  void onCommand(int id) override;
  bool hasCancelButton() const override { return false; }
  QString getToolTipText(int controlId) const override;

 private:
  void showFolder();

  bool& moveFlag_;
  FolderNode*& folder_;
  SubDialogs& dialogs_;
};

}  // namespace dialogs
