// The settings dialogs of the convert types that have a single dialog. Each
// edits a complete copy of the action (made with AConvert::copy) and copies
// it back only when OK succeeds, so Cancel, or an OK that refuses, leaves
// the action as it was.
#pragma once

#include "actions/AConvert.h"
#include "dialogs/presenters/CToolTipDlg.h"

namespace dialogs {

struct ActionSheetHost;
class SubDialogs;

// What the convert dialogs and sheets reach beyond their action: the
// window's folder choice, Distiller profiles, prompts and nested dialogs.
struct ConvertEditors {
  ActionSheetHost& host;
  SubDialogs& dialogs;
};

// A number typed into an edit: its leading decimal digits (with a sign),
// 0 for text that is no number.
int typedNumber(const QString& text);

class CConvertSettingsDlg : public CToolTipDlg {
 public:
  CConvertSettingsDlg(actions::AConvert& action, int dialogId, bool help, QString caption,
                      std::vector<ControlSpec> controls);
  // Stores the fields into the copy (which may refuse), then the copy into the action.
  void onOK() final;

 protected:
  virtual void store() = 0;
  actions::AConvert& work() { return work_; }
  const actions::AConvert& work() const { return work_; }
  int number(int id) const { return typedNumber(text(id)); }
  void setNumber(int id, int value) { setText(id, QString::number(value)); }
  // A combo of `names` with `current` chosen.
  void fillCombo(int id, const QStringList& names, int current);

 private:
  actions::AConvert& action_;
  actions::AConvert work_;
};

// 400 "Distiller control properties".
class CDistillerDlg final : public CConvertSettingsDlg {
 public:
  static constexpr int dialogIdDistiller = 400;
  static constexpr int profileCombo = 1190, oneProfileRadio = 1371, prefixRadio = 1372, prefixesButton = 1198,
                       logCheck = 1400;
  CDistillerDlg(actions::AConvert& action, ConvertEditors editors);
  void onInit() override;
  void updateRules() override;
  void onCommand(int id) override;

 private:
  void store() override;
  bool usesPrefixList() const;
  ConvertEditors editors_;
  QStringList profiles_;
};

// 401 "External Program properties". The program is stored as chosen and
// started later as an argument vector, never through a shell.
class CExternalProgramDlg final : public CConvertSettingsDlg {
 public:
  static constexpr int dialogIdProgram = 401;
  static constexpr int browseButton = 1023, programEdit = 1266, commandEdit = 1267, extensionEdit = 1268;
  static constexpr int maxCommandLength = 299, maxExtensionLength = 6;
  CExternalProgramDlg(actions::AConvert& action, ConvertEditors editors);
  void onInit() override;
  void onCommand(int id) override;
  QString getToolTipText(int controlId) const override;

 private:
  void store() override;
  ConvertEditors editors_;
};

// 386 "Render file".
class CRenderFileDlg final : public CConvertSettingsDlg {
 public:
  static constexpr int dialogIdRender = 386;
  static constexpr int engineCombo = 1195, dpiEdit = 1255, outputCombo = 1190, commandEdit = 1267;
  static constexpr int maxCommandLength = 500;
  explicit CRenderFileDlg(actions::AConvert& action);
  void onInit() override;

 private:
  void store() override;
};

// 387 "Split properties".
class CSplitPropertiesDlg final : public CConvertSettingsDlg {
 public:
  static constexpr int dialogIdSplit = 387;
  static constexpr int engineCombo = 1263;
  explicit CSplitPropertiesDlg(actions::AConvert& action);
  void onInit() override;

 private:
  void store() override;
};

// 411 "Create XML properties".
class CCreateXmlDlg final : public CConvertSettingsDlg {
 public:
  static constexpr int dialogIdCreateXml = 411;
  static constexpr int typeCombo = 1190, textEdit = 1302, stylingCheck = 1227, browseButton = 1031, styleName = 1034;
  static constexpr int maxTextLength = 299;
  CCreateXmlDlg(actions::AConvert& action, ConvertEditors editors);
  void onInit() override;
  void updateRules() override;
  void onCommand(int id) override;

 private:
  void store() override;
  void showStyleSheet();
  ConvertEditors editors_;
};

// 413 "EPSF Preview".
class CEpsfPreviewDlg final : public CConvertSettingsDlg {
 public:
  static constexpr int dialogIdEpsf = 413;
  static constexpr int browseButton = 1023, tiffEdit = 1125, dpiEdit = 1255, alwaysCheck = 1304;
  static constexpr int maxPathLength = 500;
  CEpsfPreviewDlg(actions::AConvert& action, ConvertEditors editors);
  void onInit() override;
  void onCommand(int id) override;

 private:
  void store() override;
  ConvertEditors editors_;
};

// 429: the other file's folder for the CMYK equivalence values.
class CCmykEquivalenceDlg final : public CConvertSettingsDlg {
 public:
  static constexpr int dialogIdCmyk = 429;
  static constexpr int browseButton = 1031, folderName = 1034;
  CCmykEquivalenceDlg(actions::AConvert& action, ConvertEditors editors);
  void onInit() override;
  void onCommand(int id) override;

 private:
  void store() override {}
  ConvertEditors editors_;
};

// 432 "Acrobat Save As properties".
class CAcrobatSaveAsDlg final : public CConvertSettingsDlg {
 public:
  static constexpr int dialogIdSaveAs = 432;
  static constexpr int typeCombo = 1324, altSpaceCheck = 1411, dpiEdit = 1255, maxSizeEdit = 1186;
  // Rows above this one are images: they have a resolution and a size.
  static constexpr int lastDocumentRow = 8;
  explicit CAcrobatSaveAsDlg(actions::AConvert& action);
  void onInit() override;
  void updateRules() override;

 private:
  void store() override;
};

// 459 "Zip files or folders".
class CZipDlg final : public CConvertSettingsDlg {
 public:
  static constexpr int dialogIdZip = 459;
  static constexpr int nameEdit = 1125, foldersCheck = 1342, delayEdit = 1341, bypassCheck = 1077;
  static constexpr int maxDelayMinutes = 120;
  explicit CZipDlg(actions::AConvert& action);
  void onInit() override;

 private:
  void store() override;
};

// 463 "Insert Watermark in PDF".
class CWatermarkDlg final : public CConvertSettingsDlg {
 public:
  static constexpr int dialogIdWatermark = 463;
  static constexpr int browseButton = 1031, fileEdit = 1034, positionCombo = 1346, onTopCheck = 1347,
                       stretchCheck = 1077;
  CWatermarkDlg(actions::AConvert& action, ConvertEditors editors);
  void onInit() override;
  void onCommand(int id) override;

 private:
  void store() override;
  void showFile();
  ConvertEditors editors_;
};

// 509 "Render SWF".
class CRenderSwfDlg final : public CConvertSettingsDlg {
 public:
  static constexpr int dialogIdSwf = 509;
  static constexpr int outputCombo = 1190, qualityEdit = 1254, zoomEdit = 1411, framePctEdit = 1410,
                       singleFrameEdit = 1412;
  explicit CRenderSwfDlg(actions::AConvert& action);
  void onInit() override;

 private:
  void store() override;
};

// 511 "Execute script".
class CExecuteScriptDlg final : public CConvertSettingsDlg {
 public:
  static constexpr int dialogIdScript = 511;
  static constexpr int scriptEdit = 1310, typeCombo = 1190;
  static constexpr qsizetype maxScriptLength = 9998;
  CExecuteScriptDlg(actions::AConvert& action, ConvertEditors editors);
  void onInit() override;

 private:
  void store() override;
  ConvertEditors editors_;
};

// 518 "Merge PDF files".
class CMergePdfDlg final : public CConvertSettingsDlg {
 public:
  static constexpr int dialogIdMerge = 518;
  static constexpr int waitRadio = 1371, statusDbRadio = 1372, projectRadio = 1373, minutesEdit = 1161,
                       partsOnlyCheck = 1076;
  explicit CMergePdfDlg(actions::AConvert& action);
  void onInit() override;
  void updateRules() override;

 private:
  void store() override;
  int mergeType_ = 0;
};

// The output formats of the render types, in `renderto` order, and their extensions.
QStringList renderOutputNames();
QString renderOutputExtension(int renderTo);

}  // namespace dialogs
