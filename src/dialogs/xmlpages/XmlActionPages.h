// The sheet of the XML action (kind 2): its page (how the project group,
// project and item code are set), the Style page (no, an internal or an
// external XSL style sheet) and the Store Itemcode page (what happens when
// an item code is already stored). Every page edits the sheet's work copy.
#pragma once

#include "dialogs/actionpages/CActionPage.h"
#include "dialogs/flows/CSelectStatusDlg.h"
#include "dialogs/xmlpages/StyleSheetDialogs.h"

namespace actions {
class AXMLQuorvane;
}

namespace dialogs {

class CXMLQuorvaneActionPage final : public CActionPage {
 public:
  static constexpr int pageIdXml = 237;
  static constexpr int createGroupCheck = 1358;
  static constexpr int noProjectRadio = 1073, fileNameProjectRadio = 1074, existingItemRadio = 1075, lookUpRadio = 1076;
  static constexpr int noItemCodeRadio = 1080, fileNameItemCodeRadio = 1081;

  CXMLQuorvaneActionPage(FlowNode& context, ActionSheetHost& host);
  void onInit() override;
  void updateRules() override;
  void onProcessModeChanged(int radioId) override;
  QString getToolTipText(int controlId) const override;

 protected:
  std::unique_ptr<CToolTipPage> makeKindPage(ActionSheetPage page) override;

 private:
  actions::AXMLQuorvane& action();
  // "Create project group" only while no group or the template's is set.
  void applyCreateGroupRule();
  void applyProjectRule();

  bool templateGivesGroup_ = false;
};

class CStylePage final : public CToolTipPage {
 public:
  static constexpr int pageIdStyle = 302;
  static constexpr int noSheetRadio = 1371, internalRadio = 1372, externalRadio = 1373;
  static constexpr int selectButton = 1203, internalName = 1204, browseButton = 1031, fileName = 1034;
  static constexpr int testButton = 1005, ignoreEmptyCheck = 1399;

  explicit CStylePage(CActionPage& sheet);
  void onInit() override;
  void updateRules() override;
  void onCommand(int id) override;
  bool onKillActive() override;
  QString getToolTipText(int controlId) const override;

 private:
  CActionPage& sheet_;
  actions::AXMLQuorvane& action_;
  std::vector<ImportXsl> sheets_;
};

class CStoreItemcodePage final : public CToolTipPage {
 public:
  static constexpr int pageIdStoreItemcode = 313;
  static constexpr int storeCheck = 1161, sameStatusCheck = 1162, oldStatusCheck = 1164, moveCheck = 1224;
  static constexpr int renameCheck = 1225, noUploadCheck = 1332;
  static constexpr int statusButton = 1032, statusName = 1033, browseButton = 1031, folderName = 1034;

  explicit CStoreItemcodePage(CActionPage& sheet);
  void onInit() override;
  void updateRules() override;
  void onCommand(int id) override;
  bool onKillActive() override;
  QString getToolTipText(int controlId) const override;

 private:
  CActionPage& sheet_;
  actions::AXMLQuorvane& action_;
  StatusChoice status_;
};

}  // namespace dialogs
