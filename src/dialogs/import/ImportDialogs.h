// The settings of the import types that have them: the Medienet dialog, the
// Store Link and Activate other file sheets with their Find page, the
// Change Indesign Document sheet and the language-code dialog. Each works
// on a copy of the import page's work copy and writes it back only on OK.
#pragma once

#include "actions/import/AImport.h"
#include "dialogs/convert/ConvertSheets.h"
#include "dialogs/presenters/CToolTipDlg.h"
#include "dialogs/presenters/CToolTipSheetPage.h"

namespace dialogs {

class Prompts;

// A complete copy of an import action below the same template.
class ImportCopy {
 public:
  explicit ImportCopy(actions::AImport& action);
  actions::AImport& copy() { return copy_; }
  // The copy into the action.
  void writeBack() { action_.copy(copy_); }

 private:
  actions::AImport& action_;
  actions::AImport copy_;
};

// 445 "Medienet".
class CMedienetDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdMedienet = 445;
  static constexpr int fileNameEdit = 1125, enableCheck = 1334, originalEdit = 1126, publicationsEdit = 1301,
                       replaceEdit = 1127;
  static constexpr qsizetype maxTextLength = 199;
  explicit CMedienetDlg(actions::AImport& action);
  void onInit() override;
  void onOK() override;

 private:
  ImportCopy copy_;
};

// 439 "Find": the regular expression that finds the additional file or
// folder, and a test on a typed name.
class CFindPage final : public CToolTipPage {
 public:
  static constexpr int pageIdFind = 439;
  static constexpr int fileRadio = 1371, folderRadio = 1372, regexEdit = 1301, nameEdit = 1302, testButton = 1005,
                       matchEdit = 1304;
  CFindPage(actions::AImport& action, bool filesOnly);
  void onInit() override;
  bool onKillActive() override;
  void onCommand(int id) override;

 private:
  void store();
  QString test(const QString& name);
  actions::AImport& action_;
  bool filesOnly_;
};

// The Store Link (431) and Activate other file (489) sheets: their own page
// and a Find page on the sheet's copy.
class CImportFindSheet : public CToolTipSheetPage {
 public:
  // Runs the sheet; OK writes its copy into the action.
  int DoModal(SubDialogs& dialogs);

 protected:
  CImportFindSheet(actions::AImport& action, QString caption, int pageId, std::vector<ControlSpec> controls,
                   bool filesOnly);
  actions::AImport& copy() { return copy_.copy(); }

 private:
  ImportCopy copy_;
  CFindPage find_;
};

class CStoreLinkPage final : public CImportFindSheet {
 public:
  static constexpr int pageIdStoreLink = 431;
  static constexpr int storeIdEdit = 1321, linkEdit = 1322, searchEdit = 1175, replaceEdit = 1174, insertCheck = 1323;
  static constexpr qsizetype maxTextLength = 199;
  explicit CStoreLinkPage(actions::AImport& action);
  void onInit() override;
  bool onKillActive() override;
};

class CActivateOtherFilePage final : public CImportFindSheet {
 public:
  static constexpr int pageIdActivate = 489;
  explicit CActivateOtherFilePage(actions::AImport& action);
};

// "Change Indesign Document": the Itemcode properties and Languages pages
// on the sheet's copy.
class CChangeInDesignDocPage final : public CToolTipSheetPage {
 public:
  CChangeInDesignDocPage(actions::AImport& action, Prompts& prompts);
  int DoModal(SubDialogs& dialogs);

 private:
  ImportCopy copy_;
  CItemcodePropertiesPage itemcode_;
  CLanguagesPage languages_;
};

// 505 "Insert InDesign language code in filename".
class CInDesignLanguageCodeDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdLanguageCode = 505;
  static constexpr int separatorEdit = 1408;
  static constexpr qsizetype maxSeparatorLength = 9;
  explicit CInDesignLanguageCodeDlg(actions::AImport& action);
  void onInit() override;
  void updateRules() override;
  void onOK() override;

 private:
  actions::AImport& action_;
};

}  // namespace dialogs
