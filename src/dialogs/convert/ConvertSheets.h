// The three convert types whose settings are a property sheet: "Create PDF",
// "Compare image" and "Create PDF from InDesign document". Each sheet holds
// a complete copy of the action that all its pages edit; only the sheet's
// OK copies it back (Cancel drops it, with everything its pages and dialogs
// stored meanwhile).
#pragma once

#include "dialogs/convert/CPdfProfilePage.h"
#include "dialogs/convert/ConvertDialogs.h"
#include "dialogs/presenters/CToolTipSheetPage.h"

#include <memory>

namespace dialogs {

class Prompts;

// 257 "Downsample": JPEG quality and resolution, checked when the page is left.
class CDownsamplePage final : public CToolTipPage {
 public:
  static constexpr int pageIdDownsample = 257;
  static constexpr int qualityEdit = 1254, noneRadio = 1371, toDpiRadio = 1372, dpiEdit = 1255;
  explicit CDownsamplePage(actions::AConvert& work);
  void onInit() override;
  void updateRules() override;
  bool onKillActive() override;

 private:
  actions::AConvert& work_;
};

// The base of the three sheets: the copy and its way back into the action.
class CConvertSheet : public CToolTipSheetPage {
 public:
  // Runs the sheet; on OK the copy goes into the action. IDOK or IDCANCEL.
  int DoModal(SubDialogs& dialogs);
  actions::AConvert& work() { return *work_; }

 protected:
  CConvertSheet(actions::AConvert& action, QString caption, int pageId, std::vector<ControlSpec> controls,
                bool hideSelf, QString title);

 private:
  actions::AConvert& action_;
  // Made before the pages that keep references into it.
  std::unique_ptr<actions::AConvert> work_;
};

// "Convert Properties": page 256 "PDF" and Downsample.
class CConvertPdfPage final : public CConvertSheet {
 public:
  static constexpr int pageIdPdf = 256;
  static constexpr int metadataCheck = 1354, clippingCheck = 1348, backgroundCheck = 1227, browseButton = 1023,
                       backgroundEdit = 1349;
  static constexpr int maxPathLength = 500;
  CConvertPdfPage(actions::AConvert& action, ConvertEditors editors);
  void onInit() override;
  void onCommand(int id) override;
  void onOK() override;

 private:
  ConvertEditors editors_;
  CDownsamplePage downsample_;
};

// "Compare Properties": page 388 "PDF" and Downsample.
class CComparePdfPage final : public CConvertSheet {
 public:
  static constexpr int pageIdCompare = 388;
  static constexpr int browseButton = 1031, folderName = 1034, compareCombo = 1196, propertiesButton = 1241,
                       neverRadio = 1371, differentRadio = 1372, alwaysRadio = 1373, keepOtherRadio = 1374;
  CComparePdfPage(actions::AConvert& action, ConvertEditors editors);
  void onInit() override;
  void updateRules() override;
  void onCommand(int id) override;

 private:
  ConvertEditors editors_;
  CDownsamplePage downsample_;
};

// 389 "Image Compare Properties", on the Compare sheet's copy.
class CImageCompareDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdImageCompare = 389;
  static constexpr int percentEdit = 1185, areaEdit = 1186, thresholdEdit = 1187, markupCombo = 1190,
                       opacityEdit = 1188;
  explicit CImageCompareDlg(actions::AConvert& work);
  void onInit() override;
  void onOK() override;

 private:
  actions::AConvert& work_;
};

// 440 "Itemcode properties": how the pages of an InDesign document are named.
class CItemcodePropertiesPage final : public CToolTipPage {
 public:
  static constexpr int pageIdItemcode = 440;
  static constexpr int lengthRadio = 1371, nameRadio = 1372, keepRadio = 1373, lengthEdit = 1134;
  explicit CItemcodePropertiesPage(actions::InDesignPageNames& names);
  void onInit() override;
  void updateRules() override;
  bool onKillActive() override;

 private:
  actions::InDesignPageNames& names_;
};

// 504 "Languages": multi-language switch and where the language id is cut
// out of the file name.
class CLanguagesPage final : public CToolTipPage {
 public:
  static constexpr int pageIdLanguages = 504;
  static constexpr int enableCheck = 1076;
  CLanguagesPage(actions::InDesignPageNames& names, Prompts& prompts);
  void onInit() override;
  void updateRules() override;
  void onOK() override;

 private:
  actions::InDesignPageNames& names_;
  Prompts& prompts_;
};

// "Make PDF from Indesign Document": PDF Profile, Itemcode properties and Languages.
class CInDesignPdfPage final : public CConvertSheet {
 public:
  CInDesignPdfPage(actions::AConvert& action, ConvertEditors editors);

 private:
  CPdfProfilePage profile_;
  CItemcodePropertiesPage itemcode_;
  CLanguagesPage languages_;
};

}  // namespace dialogs
