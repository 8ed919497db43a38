/*
 * Implements the first page of the convert action and the way from a conversion type to the dialog
 * or sheet that edits its settings. Choosing a type changes the work copy at once, through
 * updateRules. Settings left over from another type are replaced only when Properties is opened,
 * after which the matching editor runs on the work copy. Leaving the page adds checks for zip
 * conversions alone.
 */
#include "dialogs/convert/CConvertActionPage.h"

#include "actions/AConvert.h"
#include "actions/ZipRules.h"
#include "app/CWException.h"
#include "dialogs/forms/SubDialogs.h"
#include "dialogs/convert/PitstopSheet.h"
#include "dialogs/convert/ConvertDialogs.h"
#include "dialogs/convert/CPhotoshopPage.h"
#include "dialogs/convert/ConvertSheets.h"
#include "dialogs/actionpages/ActionSheetHost.h"
#include "model/flow/FolderNode.h"
#include "model/flow/TemplateNode.h"

namespace dialogs {

namespace {

// The new settings a changed type starts from keep what is not the type's:
// where the action sits and sends to, and how the diagram shows it.
void resetSettingsKeepingPlace(actions::AConvert& work) {
  // Saves the whole action, overwrites it with a default one, then puts back the chosen type and
  // the fields that are not settings. A new field of AConvert that should survive a type change
  // must be added to this list, or it falls back to its default.
  actions::AConvert kept;
  kept.copy(work);
  work.copy(actions::AConvert());
  work.setConversion(kept.conversion());
  work.destinationFolder = kept.destinationFolder;
  work.destinationFolderId = kept.destinationFolderId;
  work.flowPoints = kept.flowPoints;
  work.label = kept.label;
  work.name = kept.name;
  work.itemdescription = kept.itemdescription;
  work.iconpath = kept.iconpath;
  work.flowx = kept.flowx;
  work.flowy = kept.flowy;
  work.keptAttributes = kept.keptAttributes;
}

// Builds the dialog from the arguments after the editors and runs it through the editors' runner,
// returning its result.
template <class Dialog, class... Args>
int runOn(const ConvertEditors& editors, Args&&... args) {
  Dialog dialog(std::forward<Args>(args)...);
  return editors.dialogs.run(dialog);
}

// The counterpart for editors that are sheets: they run themselves and are only given the runner.
template <class Sheet>
int runSheetOn(actions::AConvert& action, const ConvertEditors& editors) {
  Sheet sheet(action, editors);
  return sheet.DoModal(editors.dialogs);
}

}  // namespace

// The range test comes first, so a value such as -1 gives false before it is used as a type. Keep
// this in step with runConvertSettings: a type accepted here without a case there has a Properties
// button that does nothing.
bool hasConvertSettings(int type) {
  return isConvertType(type) && ConvertType(type) != ConvertType::earlierVersion && ConvertType(type) != ConvertType::encryptPdf;
}

// Returns the editor's result, or -1 when no editor was run.
int runConvertSettings(actions::AConvert& a, const ConvertEditors& e) {
  switch (a.conversion()) {
    case ConvertType::createPdf: return runSheetOn<CConvertPdfPage>(a, e);
    case ConvertType::distiller: return runOn<CDistillerDlg>(e, a, e);
    case ConvertType::externalProgram: return runOn<CExternalProgramDlg>(e, a, e);
    case ConvertType::render: return runOn<CRenderFileDlg>(e, a);
    case ConvertType::splitPdf: return runOn<CSplitPropertiesDlg>(e, a);
    case ConvertType::compareImage: return runSheetOn<CComparePdfPage>(a, e);
    case ConvertType::createXml: return runOn<CCreateXmlDlg>(e, a, e);
    case ConvertType::epsPreview: return runOn<CEpsfPreviewDlg>(e, a, e);
    case ConvertType::cmykEquivalence: return runOn<CCmykEquivalenceDlg>(e, a, e);
    case ConvertType::acrobatSaveAs: return runOn<CAcrobatSaveAsDlg>(e, a);
    case ConvertType::mergePdfs: return runOn<CMergePdfDlg>(e, a);
    case ConvertType::zipFiles: return runOn<CZipDlg>(e, a);
    case ConvertType::watermark: return runOn<CWatermarkDlg>(e, a, e);
    case ConvertType::indesignPdf: return runSheetOn<CInDesignPdfPage>(a, e);
    case ConvertType::renderSwf: return runOn<CRenderSwfDlg>(e, a);
    case ConvertType::executeScript: return runOn<CExecuteScriptDlg>(e, a, e);
    case ConvertType::pitstopPreflight: return runSheetOn<CPitstopPage>(a, e);
    case ConvertType::photoshopAction: {
      // The host may have no worker function, or the function may return none; both end in -1
      // before a page is built.
      std::shared_ptr<CPhotoShop> worker = e.host.photoshopWorker ? e.host.photoshopWorker() : nullptr;
      if (!worker) return -1;
      CPhotoshopPage page(a, std::move(worker), e);
      return page.editSettings();
    }
    default: return -1;
  }
}

CConvertActionPage::CConvertActionPage(FlowNode& context, ActionSheetHost& host)
    : CActionPage(context, std::make_unique<actions::AConvert>(), pageIdConvert,
                  {{0, ControlKind::group, QStringLiteral("Convert to")},
                   {typeCombo, ControlKind::combo, {}},
                   {propertiesButton, ControlKind::button, QStringLiteral("Properties")}},
                  host) {}

actions::AConvert& CConvertActionPage::action() { return static_cast<actions::AConvert&>(work()); }

void CConvertActionPage::onInit() {
  CActionPage::onInit();
  QStringList names;
  for (int type = 0; type < convertTypeCount; ++type) names << actions::AConvert::convertTypeName(type);
  control(typeCombo).items = names;
  const int type = action().convertType;
  // A stored type outside the list selects nothing instead of a wrong row, and updateRules then
  // leaves the type as it is.
  control(typeCombo).current = type >= 0 && type < names.size() ? type : -1;
  setEnabled(propertiesButton, hasConvertSettings(type));
}

void CConvertActionPage::updateRules() {
  CActionPage::updateRules();
  const int chosen = control(typeCombo).current;
  // Acts only on a real change. Otherwise each update would replace the action's name with the
  // standard one.
  if (chosen >= 0 && chosen != action().convertType) typeChosen(chosen);
}

void CConvertActionPage::typeChosen(int type) {
  action().setConversion(ConvertType(type));
  // Takes no type and works on the action, so the conversion has to be set before it.
  action().matchPrefixListToType();
  // Replaces whatever name the action had, including one typed by the user.
  action().name = QStringLiteral("Convert - %1").arg(actions::AConvert::convertTypeName(type));
  setEnabled(propertiesButton, hasConvertSettings(type));
}

bool CConvertActionPage::onKillActive() {
  // The shared checks come first; what follows concerns zip files only.
  if (!CActionPage::onKillActive()) return false;
  const actions::AConvert& a = action();
  if (a.conversion() != ConvertType::zipFiles) return true;
  // The text goes in as an argument, not as the format, so a percent sign in it does no harm.
  if (const QString fault = actions::zipNameFault(a.filePath); !fault.isEmpty()) throwCode(propertiesButton, "%s", fault);
  // Without a source folder above the template there are no folder settings to compare with, and
  // the check is skipped.
  if (const auto* source = dynamic_cast<const FolderNode*>(fileTemplate().parent)) {
    const bool folders = a.typeSettings<actions::ZipSettings>().folders;
    const QStringList faults = actions::zipFolderFaults(folders, source->settings);
    // Every fault at once: mending one at a time would take as many OKs.
    if (!faults.isEmpty()) throwCode(propertiesButton, "%s", faults.join(u'\n'));
  }
  return true;
}

void CConvertActionPage::onCommand(int id) {
  if (id == propertiesButton) {
    openSettings();
  } else {
    CActionPage::onCommand(id);
  }
}

void CConvertActionPage::openSettings() {
  // A type changed on an existing action starts from the new type's
  // defaults, once: what its settings stored since is kept.
  const int type = action().convertType;
  // A new action has no target and is never reset. If an existing action goes from type A to B,
  // the first opening resets and remembers B, and the second keeps what was entered. Choosing C
  // resets again at its first opening, and so does a later return to B. Going back to A matches
  // the target and resets nothing.
  if (target() && target()->convertType != type && settingsResetFor_ != type) {
    resetSettingsKeepingPlace(action());
    settingsResetFor_ = type;
  }
  // The result is not needed, because the editors work on the work copy and the sheet's own OK
  // decides whether it reaches the model.
  runConvertSettings(action(), ConvertEditors{host(), subDialogs()});
}

}  // namespace dialogs
