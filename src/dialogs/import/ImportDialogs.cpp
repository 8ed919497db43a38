/*
 * Edits the settings that belong to single import types. The Medienet dialog and the sheets work
 * on an ImportCopy: the controls are filled from the copy, their values are stored into it, and it
 * is written back on OK, so Cancel leaves the action as it was. CFindPage is shared by the sheets
 * built on CImportFindSheet and can try its expression on a typed filename. The language code
 * dialog has no copy; it reads the action and changes it in onOK() alone.
 */
#include "dialogs/import/ImportDialogs.h"

#include "actions/import/ImportFileSearch.h"
#include "app/CWException.h"
#include "dialogs/forms/SubDialogs.h"
#include "dialogs/presenters/TextPositionControls.h"
#include "engine/intake/Intake.h"
#include "model/files/File.h"
#include "model/flow/FilenameTemplate.h"
#include "model/flow/FolderNode.h"
#include "model/flow/TemplateNode.h"
#include "model/xml/KeptXml.h"

namespace dialogs {

ImportCopy::ImportCopy(actions::AImport& action) : action_(action) {
  copy_.copy(action);
  // Set on its own, because CFindPage::test() climbs from the copy's parent to the template and
  // its folder; a copy without a parent would answer with the error text.
  copy_.parent = action.parent;
}

CMedienetDlg::CMedienetDlg(actions::AImport& action)
    : CToolTipDlg(dialogIdMedienet, false, QStringLiteral("Medienet"),
                  {{0, ControlKind::group, QStringLiteral("Filename")},
                   {fileNameEdit, ControlKind::edit, {}},
                   {0, ControlKind::group, QStringLiteral("Output original files instead of processed files")},
                   {enableCheck, ControlKind::check, QStringLiteral("Enable")},
                   {originalEdit, ControlKind::edit, {}},
                   {publicationsEdit, ControlKind::edit, QStringLiteral("Publications")},
                   {0, ControlKind::group, QStringLiteral("Bureau ordre nummer replacement")},
                   {replaceEdit, ControlKind::edit, {}}}),
      copy_(action) {}

void CMedienetDlg::onInit() {
  const actions::AImport& a = copy_.copy();
  setText(fileNameEdit, a.importFileName);
  setText(originalEdit, a.originalOutputFileName);
  setText(publicationsEdit, a.regex);
  setText(replaceEdit, a.replaceText);
  setChecked(enableCheck, a.outputOriginal);
}

void CMedienetDlg::onOK() {
  actions::AImport& a = copy_.copy();
  // Longer text is cut to maxTextLength without a message.
  a.importFileName = text(fileNameEdit).left(maxTextLength);
  a.originalOutputFileName = text(originalEdit).left(maxTextLength);
  a.regex = text(publicationsEdit).left(maxTextLength);
  a.replaceText = text(replaceEdit).left(maxTextLength);
  a.outputOriginal = checked(enableCheck);
  // Written back here because this dialog is run directly, with no DoModal() to do it as the
  // sheets have.
  copy_.writeBack();
}

CFindPage::CFindPage(actions::AImport& action, bool filesOnly)
    : CToolTipPage(pageIdFind, QStringLiteral("Find"),
                   {{0, ControlKind::group, QStringLiteral("What to find")},
                    {fileRadio, ControlKind::radio, QStringLiteral("File")},
                    {folderRadio, ControlKind::radio, QStringLiteral("Folder")},
                    {0, ControlKind::group, QStringLiteral("Regular expression")},
                    {regexEdit, ControlKind::edit, {}},
                    {0, ControlKind::group, QStringLiteral("Test")},
                    {nameEdit, ControlKind::edit, QStringLiteral("Filename")},
                    {testButton, ControlKind::button, QStringLiteral("Test")},
                    {matchEdit, ControlKind::label, QStringLiteral("Match")}}),
      action_(action), filesOnly_(filesOnly) {}

void CFindPage::onInit() {
  setText(regexEdit, action_.regex);
  setChecked(fileRadio, action_.findFile);
  setChecked(folderRadio, !action_.findFile);
  setEnabled(folderRadio, !filesOnly_);
}

void CFindPage::store() {
  action_.regex = text(regexEdit).left(CStoreLinkPage::maxTextLength);
  action_.findFile = checked(fileRadio);
}

bool CFindPage::onKillActive() {
  store();
  return true;
}

void CFindPage::onCommand(int id) {
  if (id != testButton) return;
  // test() reads the action, not the controls, so the fields are stored first. In a sheet
  // `action_` is the sheet's copy, so a test followed by Cancel leaves the real action unchanged.
  store();
  setText(matchEdit, test(text(nameEdit)));
  requestPush();
}

// Acts out the search for one typed filename: a File made here gets the action's template and hot
// folder, has to pass the filename rule and checkfile(), and then goes to findFileByRegex(). The
// result or the error message comes back as text for the Match label.
QString CFindPage::test(const QString& name) {
  auto* fileTemplate = dynamic_cast<templateType*>(action_.parent);
  auto* folder = fileTemplate ? dynamic_cast<FolderNode*>(fileTemplate->parent) : nullptr;
  if (!folder) return QStringLiteral("Error extracting info from filename %1").arg(name);
  try {
    File file;
    file.setFileTemplate(fileTemplate);
    file.hotFolder = folder;
    const filenameTemplateType* definition = fileTemplate->filenameTemplate;
    // Without a filename definition the name goes straight to checkfile(); with one, a name that
    // does not match is not tried there.
    if ((definition && !definition->matchFileName(name)) || !intake::checkfile(file, name, &folder->rootSubFolder)) {
      throwW("Error extracting info from filename %s", name);
    }
    // searchText and replaceText come from the copy too, so a Store Link test uses what
    // CStoreLinkPage::onKillActive() last stored.
    const actions::FileSearch search{action_.regex, action_.findFile, action_.searchText, action_.replaceText};
    return actions::findFileByRegex(search, file, action_.searchFolders(file), QStringLiteral("$fullpath"));
  } catch (const CWException& error) {
    return error.message();
  }
}

// Members are built in the order the class declares them, so copy_ has to stand before find_,
// which works on its action.
CImportFindSheet::CImportFindSheet(actions::AImport& action, QString caption, int pageId,
                                   std::vector<ControlSpec> controls, bool filesOnly)
    : CToolTipSheetPage(std::move(caption), pageId, std::move(controls)), copy_(action),
      find_(copy_.copy(), filesOnly) {
  addPage(find_);
}

int CImportFindSheet::DoModal(SubDialogs& dialogs) {
  const int result = dialogs.run(*this);
  // OK is the one result that reaches the real action; otherwise the edits end with the sheet's
  // copy.
  if (result == IDOK) copy_.writeBack();
  return result;
}

CStoreLinkPage::CStoreLinkPage(actions::AImport& action)
    : CImportFindSheet(action, QStringLiteral("Store Link"), pageIdStoreLink,
                       {{0, ControlKind::group, QStringLiteral("Store id")},
                        {storeIdEdit, ControlKind::edit, {}, Place::row, Width::number},
                        {0, ControlKind::group, QStringLiteral("HTML link")},
                        {linkEdit, ControlKind::edit, {}},
                        {0, ControlKind::group, QStringLiteral("Fix network path")},
                        {searchEdit, ControlKind::edit, QStringLiteral("Search")},
                        {replaceEdit, ControlKind::edit, QStringLiteral("Replace")},
                        {insertCheck, ControlKind::check, QStringLiteral("Insert link in Quorvane")}},
                       false) {}

void CStoreLinkPage::onInit() {
  const actions::AImport& a = copy();
  setText(searchEdit, a.searchText);
  setText(replaceEdit, a.replaceText);
  setText(linkEdit, a.link);
  // -1 stands for no id and shows as an empty field; 25 shows as "25".
  setText(storeIdEdit, a.storeId == -1 ? QString() : QString::number(a.storeId));
  setChecked(insertCheck, a.createXml);
}

bool CStoreLinkPage::onKillActive() {
  actions::AImport& a = copy();
  a.storeId = typedNumber(text(storeIdEdit));
  // Thrown to refuse leaving the page; SheetForm::pageLets() catches it so that the reason can be
  // shown. 0 is refused, 12 passes. The refused number is in the copy alone, and the fields below
  // are not stored yet.
  if (a.storeId <= 0) throwW("Store id must be a positive number");
  a.searchText = text(searchEdit).left(maxTextLength);
  a.replaceText = text(replaceEdit).left(maxTextLength);
  a.link = text(linkEdit).left(maxTextLength);
  a.createXml = checked(insertCheck);
  return true;
}

// With no controls of its own, the sheet's first page is left out by SheetForm, which opens on the
// Find page instead; `true` limits that page to files.
CActivateOtherFilePage::CActivateOtherFilePage(actions::AImport& action)
    : CImportFindSheet(action, QStringLiteral("Activate other file"), pageIdActivate, {}, true) {}

// Both pages are built on the pageNames of one copy, so copy_ has to be declared before them.
CChangeInDesignDocPage::CChangeInDesignDocPage(actions::AImport& action, Prompts& prompts)
    : CToolTipSheetPage(QStringLiteral("Change Indesign Document"), 0, {}, true), copy_(action),
      itemcode_(copy_.copy().pageNames), languages_(copy_.copy().pageNames, prompts) {
  addPage(itemcode_);
  addPage(languages_);
}

int CChangeInDesignDocPage::DoModal(SubDialogs& dialogs) {
  const int result = dialogs.run(*this);
  if (result == IDOK) copy_.writeBack();
  return result;
}

namespace {

// The language id's insert rule is kept as its "at" attributes; a new rule
// inserts left and counts forward.
AtPosition insertRuleOf(const KeptAttributes& kept) {
  AtPosition position;
  // A flag that is present is on only as "1"; `unset` counts when the attribute is missing. So
  // atforward "0" gives false, and no atforward gives true.
  const auto flag = [&kept](const char* name, bool unset) {
    const std::optional<QString> value = keptValue(kept, QString::fromLatin1(name));
    return value ? *value == QLatin1String("1") : unset;
  };
  position.forward = flag("atforward", true);
  position.insertLeft = flag("atinsertleft", true);
  position.atText = keptValue(kept, u"atat").value_or(QString());
  return position;
}

void storeInsertRule(KeptAttributes& kept, const AtPosition& position) {
  const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
  // All three are written, defaults included, in the form insertRuleOf() reads back.
  setKeptValue(kept, QStringLiteral("atforward"), flag(position.forward));
  setKeptValue(kept, QStringLiteral("atat"), position.atText);
  setKeptValue(kept, QStringLiteral("atinsertleft"), flag(position.insertLeft));
}

}  // namespace

CInDesignLanguageCodeDlg::CInDesignLanguageCodeDlg(actions::AImport& action)
    : CToolTipDlg(dialogIdLanguageCode, false, QStringLiteral("Insert InDesign language code in filename"),
                  {{0, ControlKind::group, QStringLiteral("Insert position")},
                   {atLeftRadio, ControlKind::radio, QStringLiteral("Left")},
                   {atRightRadio, ControlKind::radio, QStringLiteral("Right")},
                   {0, ControlKind::group, QStringLiteral("Position")},
                   {atEdit, ControlKind::edit, QStringLiteral("At"), Place::row, Width::number},
                   {atDirectionCombo, ControlKind::combo, {}},
                   {0, ControlKind::group, QStringLiteral("Separator")},
                   {separatorEdit, ControlKind::edit, {}}}),
      action_(action) {}

void CInDesignLanguageCodeDlg::onInit() {
  CAtPositionControls(*this).init(insertRuleOf(action_.insertPosition));
  setText(separatorEdit, action_.separator.left(maxSeparatorLength));
}

// The helper is made anew for each call, so between calls the position lives in the dialog's
// controls.
void CInDesignLanguageCodeDlg::updateRules() { CAtPositionControls(*this).update(); }

void CInDesignLanguageCodeDlg::onOK() {
  // Starts from the stored rule, so that anything save() leaves alone keeps its value.
  AtPosition position = insertRuleOf(action_.insertPosition);
  CAtPositionControls(*this).save(position);
  action_.separator = text(separatorEdit).left(maxSeparatorLength);
  storeInsertRule(action_.insertPosition, position);
}

}  // namespace dialogs
