// "Clean Up" (378) of the folder options: the limits of the folder's
// clean-up, stored when the page is left. Sizes are in MB, as stored.
#pragma once

#include "dialogs/presenters/CToolTipPage.h"

class FolderNode;

namespace dialogs {

class CCleanUpPage final : public CToolTipPage {
 public:
  static constexpr int pageIdCleanUp = 378;
  static constexpr int maxSizeEdit = 1095, maxAgeEdit = 1096, recursiveCheck = 1087, vandrelMaxAgeEdit = 1097;
  static constexpr int moveToFailRadio = 1371, deleteRadio = 1372;

  explicit CCleanUpPage(FolderNode* const& folder);

  void onInit() override;
  bool onKillActive() override;
  QString getToolTipText(int controlId) const override;

 private:
  FolderNode* const& folder_;
};

}  // namespace dialogs
