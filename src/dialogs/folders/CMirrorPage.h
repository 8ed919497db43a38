// "Mirror" (403) of the folder options: the mirror type and the folders kept
// synchronised with this one, stored on OK.
#pragma once

#include "dialogs/folders/FolderDialogHooks.h"
#include "dialogs/presenters/CToolTipPage.h"

#include <vector>

class FolderNode;

namespace dialogs {

class CMirrorPage final : public CToolTipPage {
 public:
  static constexpr int pageIdMirror = 403;
  static constexpr int typeCombo = 1331, timestampCheck = 1351, syncList = 1027;
  static constexpr int addButton = 1296, removeButton = 1297, onlyScanButton = 1191, compareButton = 1196;
  static constexpr int rescanButton = 1074;

  CMirrorPage(FolderNode* const& folder, FolderDialogHooks hooks);

  void onInit() override;
  void onCommand(int id) override;
  void onOK() override;
  QString getToolTipText(int controlId) const override;

  const std::vector<FolderNode*>& listed() const { return listed_; }

 private:
  void showList();
  // Forgets the folder's mirror database: every file is read (and copied) again.
  void rescan();

  FolderNode* const& folder_;
  FolderDialogHooks hooks_;
  std::vector<FolderNode*> listed_;
};

}  // namespace dialogs
