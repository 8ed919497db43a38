// "Advanced" (307) of the folder options: scan, copy and replace options,
// stored on OK.
#pragma once

#include "dialogs/folders/FolderDialogHooks.h"
#include "dialogs/presenters/CToolTipPage.h"

class FolderNode;

namespace dialogs {

class CFolderAdvancedPage final : public CToolTipPage {
 public:
  static constexpr int pageIdAdvanced = 307;
  static constexpr int processAllRadio = 1371, replaceSameNameRadio = 1372, replaceSameCodesRadio = 1373;
  static constexpr int moveFailCheck = 1085, recursiveCheck = 1087, scanOnceCheck = 1030, writeThroughCheck = 1088;
  static constexpr int resetCodesCheck = 1239, resetCodesProjectCheck = 1240, extractFontsCheck = 1247;
  static constexpr int ftpSizeCheck = 1261, hiddenFilesCheck = 1262, uploadThreadsEdit = 1164, macInfoCombo = 1190;
  static constexpr int checkChangeEdit = 1155, tempSizeEdit = 1163, checkButton = 1074;

  CFolderAdvancedPage(FolderNode* const& folder, FolderDialogHooks hooks);

  void onInit() override;
  void onCommand(int id) override;
  void onOK() override;
  QString getToolTipText(int controlId) const override;

 private:
  int typedReplaceMode() const;
  void checkDuplicates();
  // The deleting the check's question allowed, under the wait window.
  void deleteUnderWait(int count, const std::function<void(const std::stop_token&)>& deleting);

  FolderNode* const& folder_;
  FolderDialogHooks hooks_;
};

}  // namespace dialogs
