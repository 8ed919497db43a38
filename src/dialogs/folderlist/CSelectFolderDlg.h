// "Select folder" (152): the global folder list with its use, path and
// description. It manages the list (Delete, Move folders; New, Edit and Copy
// through the folder settings dialog the caller hands in) and lets the
// operator pick a folder, limited by a selection mode: the folders the mode
// does not allow are grey and cannot be chosen, but the folder the dialog
// was opened on can always be confirmed.
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"

#include <functional>
#include <vector>

class FlowModel;
class FolderNode;

namespace dialogs {

class Prompts;

class CSelectFolderDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdSelectFolder = 152;
  static constexpr int folderTable = 1027;
  static constexpr int newButton = 32840;
  static constexpr int editButton = 32841;
  static constexpr int deleteButton = 32842;
  static constexpr int copyButton = 32845;
  static constexpr int moveFoldersButton = 1277;
  static constexpr int modeText = 1327;

  enum SelectionMode { allFolders = 0, sourceFolders = 1, nonSourceFolders = 2, mirrorOrPlainTargets = 3 };

  // Runs a dialog opened from this one (Move folders); returns IDOK or IDCANCEL.
  using RunDialog = std::function<int(CToolTipDlg&)>;
  // The folder settings dialog: for New (folder null), Edit (copy false) or
  // Copy (copy true); returns the new or edited folder, null when cancelled.
  using EditFolder = std::function<FolderNode*(FolderNode* folder, bool copy)>;
  struct Hooks {
    RunDialog runDialog;
    EditFolder editFolder;           // unset: New, Edit and Copy are greyed
    std::function<void()> refreshView;  // after Move folders changed locations
    // Opened from a dialog whose working copies may hold folders of the
    // list (an action sheet): Delete is greyed, as such a copy would keep
    // a deleted folder.
    bool keepFolders = false;
  };

  CSelectFolderDlg(FlowModel& model, Prompts& prompts, FolderNode* current, int mode, bool processingRuns, Hooks hooks);

  // After IDOK: the chosen folder.
  FolderNode* currentFolder() const { return current_; }
  static bool selectable(const FolderNode& folder, int mode);
  // The Use column's text of a role level.
  static QString roleName(int roleLevel);
  // The folders of the rows, in list order.
  const std::vector<FolderNode*>& rowFolders() const { return rows_; }

  void onInit() override;
  void onOK() override;
  void onCommand(int id) override;
  // A row's menu (436): Edit, Delete, Copy.
  RowMenuItems rowMenu(int listId) const override;

 private:
  void fillRows();
  FolderNode* selected() const;
  void deleteSelected();
  void editSelected(int id);
  void runMoveFolders();

  FlowModel& model_;
  Prompts& prompts_;
  FolderNode* current_;
  int mode_;
  bool processingRuns_;
  Hooks hooks_;
  std::vector<FolderNode*> rows_;
};

}  // namespace dialogs
