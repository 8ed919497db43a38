// The kind pages of the two move/copy kinds: to Quorvane (kind 0, with its
// Wait page) and to a folder (kind 3, plain or waiting for a status, with
// the Wait page). Their sheets are CActionPage's.
#pragma once

#include "dialogs/actionpages/CActionPage.h"
#include "dialogs/flows/CSelectStatusDlg.h"
#include "model/settings/MailSettings.h"

namespace actions {
class AMoveCopyFolder;
class AMoveCopyQuorvane;
}

namespace dialogs {

class CMoveCopyQuorvaneActionPage final : public CActionPage {
 public:
  static constexpr int pageIdQuorvane = 151;
  static constexpr int noteRadio = 1040, normalRadio = 1041, noteCombo = 1080;

  CMoveCopyQuorvaneActionPage(FlowNode& context, bool copyFlag, ActionSheetHost& host);
  void onInit() override;
  void updateRules() override;
  void onOK() override;
  QString getToolTipText(int controlId) const override;

 protected:
  std::unique_ptr<CToolTipPage> makeKindPage(ActionSheetPage page) override;

 private:
  actions::AMoveCopyQuorvane& action();
};

// Kind 0's Wait page: wait for a file of the same project and item code in
// another (source) folder before uploading.
class CUploadWaitPage final : public CToolTipPage {
 public:
  static constexpr int pageIdUploadWait = 300;
  static constexpr int enableCheck = 1159, browseButton = 1031, folderName = 1034, timeoutEdit = 1161;
  static constexpr int failRadio = 1070, resumeRadio = 1071;

  explicit CUploadWaitPage(CActionPage& sheet);
  void onInit() override;
  void updateRules() override;
  void onCommand(int id) override;
  bool onKillActive() override;
  QString getToolTipText(int controlId) const override;

 private:
  CActionPage& sheet_;
  actions::AMoveCopyQuorvane& action_;
};

// Kind 3: page 148 (plain) and page 303 (waiting for a status) share this base.
class CMoveCopyFolderActionPage : public CActionPage {
 protected:
  CMoveCopyFolderActionPage(FlowNode& context, bool waitForm, bool copyFlag, std::vector<ControlSpec> controls,
                            ActionSheetHost& host);
  std::unique_ptr<CToolTipPage> makeKindPage(ActionSheetPage page) override;
  actions::AMoveCopyFolder& action();
};

class CDestinationFolderPage final : public CMoveCopyFolderActionPage {
 public:
  static constexpr int pageIdDestination = 148;
  CDestinationFolderPage(FlowNode& context, bool copyFlag, ActionSheetHost& host);
};

class CWaitForStatusPage final : public CMoveCopyFolderActionPage {
 public:
  static constexpr int pageIdWaitForStatus = 303;
  static constexpr int waitStatusButton = 1032, waitStatusName = 1033, leaveFilesCheck = 1246;
  static constexpr int itemCodeRadio = 1378, projectCodeRadio = 1379;
  static constexpr int noneRadio = 1371, sameStatusRadio = 1372, setStatusRadio = 1373;
  static constexpr int activateButton = 1035, activateName = 1036, processCheck = 1078;

  CWaitForStatusPage(FlowNode& context, bool copyFlag, ActionSheetHost& host);
  void onInit() override;
  void updateRules() override;
  void onCommand(int id) override;
  bool onKillActive() override;
  void onOK() override;
  QString getToolTipText(int controlId) const override;

 private:
  StatusChoice waited_;
  StatusChoice activated_;
};

// Kind 3's Wait page: wait for a status code before the action runs.
class CFolderWaitPage final : public CToolTipPage {
 public:
  static constexpr int pageIdFolderWait = 364;
  static constexpr int enableCheck = 1227, statusButton = 1032, statusName = 1033, timeoutEdit = 1161;
  static constexpr int resumeRadio = 1371, failRadio = 1372, deleteRadio = 1373;

  explicit CFolderWaitPage(CActionPage& sheet);
  void onInit() override;
  void updateRules() override;
  void onCommand(int id) override;
  bool onKillActive() override;

 private:
  CActionPage& sheet_;
  StatusChoice status_;
};

// Kind 3's Email page: the action's mail on or off, its settings (the
// "Send Email" sheet on a copy, taken only on OK) and a test mail with them.
// Stored into the action's working copy when the page is left.
class CEmailActionPage final : public CToolTipPage {
 public:
  static constexpr int pageIdEmail = 384;
  static constexpr int enableCheck = 1227, testButton = 1005, settingsButton = 1241;

  CEmailActionPage(actions::AMoveCopyFolder& action, ActionSheetHost& host);
  void onInit() override;
  void onCommand(int id) override;
  bool onKillActive() override;

 private:
  actions::AMoveCopyFolder& action_;
  ActionSheetHost& host_;
  emailSendStruct record_;
};

// The sheet of a new action of `kind` for `fileTemplate` (its copy and
// waiting variant, and the label of the command that made it), and the
// sheet of an existing action.
struct NewActionKind {
  int kind;
  bool copies;
  bool waits;
  QString label;
};
std::unique_ptr<CActionPage> newActionSheet(const NewActionKind& kind, templateType& fileTemplate, ActionSheetHost& host);
std::unique_ptr<CActionPage> editActionSheet(actions::ActionNode& action, ActionSheetHost& host);

}  // namespace dialogs
