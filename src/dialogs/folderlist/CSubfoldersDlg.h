// "Subfolders only scanned" (414): a folder's sub folders as a tree with a
// check box each; the next listing of a checked sub folder only records its
// files as handled (nothing is copied). OK stores the marks.
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"

#include <vector>

class FolderNode;
class subFolderType;

namespace dialogs {

class CSubfoldersDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdSubfolders = 414;
  static constexpr int folderTree = 1305;
  static constexpr int markAllButton = 1277;

  explicit CSubfoldersDlg(FolderNode& folder);

  void onInit() override;
  void onCommand(int id) override;
  void onOK() override;

 private:
  FolderNode& folder_;
  // The sub folder of each item, root first; only compared, never followed:
  // the mirror workers of synchronised folders change the tree meanwhile.
  std::vector<const subFolderType*> shown_;
};

}  // namespace dialogs
