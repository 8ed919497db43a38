// The sheets of the add-project (kind 5), split (kind 4) and Creo (kind 6)
// actions: their pages and the further pages of the first two (Custom View,
// Advanced). Every page edits the sheet's work copy.
#pragma once

#include "dialogs/actionpages/CActionPage.h"

namespace actions {
class AAddProject;
class ASplit;
}

namespace dialogs {

class Prompts;

class CAddProjectActionPage final : public CActionPage {
 public:
  static constexpr int pageIdAddProject = 226;
  static constexpr int checkGroupCheck = 1394;

  CAddProjectActionPage(FlowNode& context, ActionSheetHost& host);
  void onInit() override;
  // Stores the check box alone: this page leaves the destination and the
  // group to the configuration check.
  bool onKillActive() override;

 protected:
  std::unique_ptr<CToolTipPage> makeKindPage(ActionSheetPage page) override;

 private:
  actions::AAddProject& action();
};

class CCustomViewPage final : public CToolTipPage {
 public:
  static constexpr int pageIdCustomView = 529;
  static constexpr int enableCheck = 1227, customViewEdit = 1421, areaEdit = 1420;
  static constexpr int fromPdfRadio = 1371, dynamicRadio = 1372, staticRadio = 1373;
  static constexpr int waitEdit = 1402, maxPageEdit = 1419;

  explicit CCustomViewPage(actions::AAddProject& action);
  void onInit() override;
  void updateRules() override;
  bool onKillActive() override;

 private:
  actions::AAddProject& action_;
};

class CSplitActionPage final : public CActionPage {
 public:
  static constexpr int pageIdSplit = 224;
  static constexpr int lengthEdit = 1134, separatorEdit = 1222;

  CSplitActionPage(FlowNode& context, ActionSheetHost& host);
  void onInit() override;
  void updateRules() override;
  bool onKillActive() override;

 protected:
  std::unique_ptr<CToolTipPage> makeKindPage(ActionSheetPage page) override;

 private:
  actions::ASplit& action();
};

class CSplitAdvancedPage final : public CToolTipPage {
 public:
  static constexpr int pageIdSplitAdvanced = 301;
  static constexpr int insertRadio = 1371, replaceRadio = 1372, multiPageCheck = 1231, renameSingleCheck = 1237;
  static constexpr int splitterCombo = 1263;

  CSplitAdvancedPage(actions::ASplit& action, Prompts& prompts);
  void onInit() override;
  void updateRules() override;
  bool onKillActive() override;
  QString getToolTipText(int controlId) const override;

 private:
  actions::ASplit& action_;
  Prompts& prompts_;
};

class CCreoActionPage final : public CActionPage {
 public:
  static constexpr int pageIdCreo = 244;

  CCreoActionPage(FlowNode& context, ActionSheetHost& host);
  bool onKillActive() override;
};

}  // namespace dialogs
