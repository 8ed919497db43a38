// "Project and Item code" (512): where the project code and the item code
// stand in a name. Leaving the page stores its fields into the sheet's
// working copy of the filename template.
#pragma once

#include "dialogs/presenters/CToolTipPage.h"

class filenameTemplateType;

namespace dialogs {

class CProjectItemCodePage final : public CToolTipPage {
 public:
  static constexpr int pageIdProjectItemCode = 512;
  static constexpr int extractProjectCode = 1220, projectFrom = 1064, projectTo = 1065, projectDirection = 1080,
                       projectLeft = 1216, projectRight = 1108, projectRelativeTo = 1187, checkPageNumber = 1403;
  static constexpr int itemAll = 1189, canOverlap = 1392;

  explicit CProjectItemCodePage(filenameTemplateType& copy);

  void onInit() override;
  bool onKillActive() override;
  void updateRules() override;
  QString getToolTipText(int controlId) const override;

 private:
  filenameTemplateType& copy_;
};

}  // namespace dialogs
