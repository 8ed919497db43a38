// "Folder Settings" (213; 456 in simple mode): where one hot folder lives
// (local, network drive or FTP with its login) and its display text. With no
// folder it creates one, with the copy flag a new one starting from the
// given folder's location; OK appends a new folder to the model's folder
// list. Nothing is written into the folder before OK's checks pass.
#pragma once

#include "dialogs/folders/FolderDialogHooks.h"
#include "dialogs/presenters/CToolTipDlg.h"

#include <memory>

class FolderNode;

namespace dialogs {

class CFolderSettingsDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdFolderSettings = 213;
  static constexpr int dialogIdSimpleFolderSettings = 456;

  CFolderSettingsDlg(FolderDialogHooks hooks, FolderNode* folder, bool copy, bool simpleMode);
  ~CFolderSettingsDlg() override;

  void onInit() override;
  void updateRules() override;
  void onCommand(int id) override;
  void onOK() override;

  // The folder the dialog edits (after OK of New or Copy: the one the list now holds).
  FolderNode& folder() const { return *edited_; }

 private:
  bool ftpChosen() const;
  void browse();

  FolderDialogHooks hooks_;
  std::unique_ptr<FolderNode> created_;
  FolderNode* edited_;
  FolderNode* opened_;
  bool nameFollowsPath_ = false;
  bool simpleMode_;
};

}  // namespace dialogs
