/*
 * Shows an Import action's settings and keeps their controls consistent. onInit() fills the
 * controls from the action; updateRules() tells a new import type, which runs typeStep(), from
 * other changes, which run folderStep() alone; onKillActive() stores the ticks as the page is
 * left. Some choices reach the action earlier: the type in typeStep(), list or folder in
 * updateRules(), and the chosen folder in onCommand(). shownType_ is the type the rules were last
 * applied for.
 */
#include "dialogs/import/CImportActionPage.h"

#include "actions/import/AImport.h"
#include "dialogs/actionpages/ActionSheetHost.h"
#include "dialogs/forms/SubDialogs.h"
#include "dialogs/import/ImportDialogs.h"
#include "model/flow/FolderNode.h"

namespace dialogs {

namespace {

// The values are row numbers of the type list, which onInit() fills from type 0 upwards.
enum ImportType { medienet = 1, storeLink = 2, indesignDocument = 3, activateOtherFile = 5, languageId = 7 };

// Has to name the same types as the switch in openSettings(); for others, such as 0 or 4,
// Properties is disabled.
bool hasImportSettings(int type) {
  return type == medienet || type == storeLink || type == indesignDocument || type == activateOtherFile ||
         type == languageId;
}

}  // namespace

CImportActionPage::CImportActionPage(FlowNode& context, ActionSheetHost& host)
    : CActionPage(context, std::make_unique<actions::AImport>(), pageIdImport,
                  {{0, ControlKind::group, QStringLiteral("Import type")},
                   {typeCombo, ControlKind::combo, {}},
                   {propertiesButton, ControlKind::button, QStringLiteral("Properties")},
                   {0, ControlKind::group, QStringLiteral("Import additional files from")},
                   {otherFolderCheck, ControlKind::check, QStringLiteral("Additional files are located in other folder")},
                   {deleteCheck, ControlKind::check, QStringLiteral("Delete imported files")},
                   {listRadio, ControlKind::radio, QStringLiteral("Prefix list")},
                   {prefixesButton, ControlKind::button, QStringLiteral("Prefixes")},
                   {allFoldersCheck, ControlKind::check, QStringLiteral("Search all folders in prefix list")},
                   {folderRadio, ControlKind::radio, QStringLiteral("Folder")},
                   {otherBrowseButton, ControlKind::button, QStringLiteral("Browse")},
                   {otherFolderName, ControlKind::label, QStringLiteral("(Click browse to select a folder)")}},
                  host) {}

// The cast relies on the constructor, which hands the base class an AImport.
actions::AImport& CImportActionPage::action() { return static_cast<actions::AImport&>(work()); }

// Without a prefix list the single folder counts as in use.
bool CImportActionPage::listInUse() { return action().destinationPrefixes && action().destinationPrefixes->usePrefix; }

void CImportActionPage::showOtherFolder() {
  const FolderNode* folder = action().altDestinationFolder;
  setText(otherFolderName, folder ? folder->path() : QStringLiteral("(Click browse to select a folder)"));
}

void CImportActionPage::onInit() {
  CActionPage::onInit();
  actions::AImport& a = action();
  QStringList names;
  for (int type = 0; type < actions::AImport::importTypeCount; ++type) names << actions::AImport::importTypeName(type);
  control(typeCombo).items = names;
  // A type outside the list selects nothing (-1), and typeStep() then leaves the action's type as
  // it is.
  control(typeCombo).current = a.importType() >= 0 && a.importType() < names.size() ? a.importType() : -1;
  showOtherFolder();
  setChecked(otherFolderCheck, a.useAlternate);
  setChecked(deleteCheck, a.deleteImported);
  setChecked(allFoldersCheck, a.onlyList);
  setChecked(listRadio, listInUse());
  setChecked(folderRadio, !listInUse());
  // Last, since it may override the ticks just set, and folderStep() reads them.
  typeStep();
}

void CImportActionPage::typeStep() {
  const int type = control(typeCombo).current;
  shownType_ = type;
  if (type >= 0) action().convertType = type;
  setEnabled(propertiesButton, hasImportSettings(type));
  // Going from type 0 to 2 clears Delete, ticks the other folder and locks both; going back to 0
  // unlocks them but leaves the ticks as they are.
  const bool findsOther = type == storeLink || type == activateOtherFile;
  if (findsOther) {
    setChecked(deleteCheck, false);
    setChecked(otherFolderCheck, true);
  }
  const bool choice = type == 0 || type == medienet || type == 4;
  setEnabled(deleteCheck, choice);
  setEnabled(otherFolderCheck, choice);
  folderStep();
}

void CImportActionPage::folderStep() {
  const bool other = checked(otherFolderCheck);
  // One side at most is enabled: Prefixes with the list, Browse and the folder's name without it.
  // All three are off while the other folder is unticked.
  setEnabled(prefixesButton, other && listInUse());
  setEnabled(otherBrowseButton, other && !listInUse());
  setEnabled(otherFolderName, other && !listInUse());
}

void CImportActionPage::updateRules() {
  CActionPage::updateRules();
  // Stored before the steps run, because folderStep() asks the action, not the radio button, which
  // side is in use.
  if (action().destinationPrefixes) action().destinationPrefixes->usePrefix = checked(listRadio);
  if (control(typeCombo).current != shownType_) {
    typeStep();
    requestPush();
  } else {
    folderStep();
  }
}

void CImportActionPage::onCommand(int id) {
  if (id == otherBrowseButton) {
    // Null leaves the folder chosen before.
    if (FolderNode* folder = chooseFolder(action().altDestinationFolder)) {
      action().altDestinationFolder = folder;
      showOtherFolder();
      requestPush();
    }
  } else if (id == propertiesButton) {
    openSettings();
  } else {
    CActionPage::onCommand(id);
  }
}

void CImportActionPage::openSettings() {
  actions::AImport& a = action();
  switch (a.importType()) {
    case medienet: {
      CMedienetDlg dialog(a);
      subDialogs().run(dialog);
      break;
    }
    case storeLink: {
      CStoreLinkPage sheet(a);
      // DoModal(), not run(), because it writes the sheet's copy back on OK; the two plain dialogs
      // store their values in their own onOK().
      sheet.DoModal(subDialogs());
      break;
    }
    case indesignDocument: {
      CChangeInDesignDocPage sheet(a, subDialogs().prompts());
      sheet.DoModal(subDialogs());
      break;
    }
    case activateOtherFile: {
      CActivateOtherFilePage sheet(a);
      sheet.DoModal(subDialogs());
      break;
    }
    case languageId: {
      CInDesignLanguageCodeDlg dialog(a);
      subDialogs().run(dialog);
      break;
    }
    default:
      break;
  }
}

bool CImportActionPage::onKillActive() {
  actions::AImport& a = action();
  a.deleteImported = checked(deleteCheck);
  a.useAlternate = checked(otherFolderCheck);
  a.onlyList = checked(allFoldersCheck) && listInUse();
  // A folder stays only when the other folder is ticked and the list is not in use; otherwise
  // pointer and id are both reset.
  if (!a.useAlternate || listInUse()) {
    a.altDestinationFolder = nullptr;
    a.altDestinationFolderId = actions::noFolderId;
  }
  a.name = QStringLiteral("Import - %1").arg(actions::AImport::importTypeName(a.importType()));
  return CActionPage::onKillActive();
}

}  // namespace dialogs
