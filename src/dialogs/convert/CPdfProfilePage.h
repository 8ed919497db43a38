// "PDF Profile" (469), the first page of the sheet "Make PDF from Indesign
// Document": the InDesign PDF export preset the export uses, or a prefix
// list that picks it by file name, and what happens to a file with errors.
#pragma once

#include "dialogs/CToolTipPage.h"
#include "dialogs/convert/ConvertDialogs.h"

namespace dialogs {

class CPdfProfilePage final : public CToolTipPage {
 public:
  static constexpr int pageIdPdfProfile = 469;
  static constexpr int presetRadio = 1371, presetCombo = 1190, prefixRadio = 1372, prefixesButton = 1198,
                       logCheck = 1082, outputCheck = 1083;
  // `work`: the sheet's copy of the action.
  CPdfProfilePage(actions::AConvert& work, ConvertEditors editors);
  void onInit() override;
  void updateRules() override;
  void onCommand(int id) override;
  bool onKillActive() override;

 private:
  bool usesPrefixList() const;
  actions::AConvert& work_;
  ConvertEditors editors_;
  // The presets InDesign offered when the page opened.
  QStringList presets_;
};

}  // namespace dialogs
