/*
 * Implements the convert settings that need several pages: PDF creation, PDF comparison and the
 * InDesign export, with their subpages and the image compare dialog. CConvertSheet copies the
 * action at construction, and its pages and nested dialog write into that copy through references.
 * Some fields are stored as soon as they change, others when a page is left or on OK. DoModal
 * copies the result into the action only when the sheet ends with IDOK, so everything stored
 * earlier is dropped on Cancel.
 */
#include "dialogs/convert/ConvertSheets.h"

#include "app/CWException.h"
#include "dialogs/actionpages/ActionSheetHost.h"
#include "dialogs/forms/SubDialogs.h"
#include "dialogs/presenters/Prompts.h"
#include "dialogs/presenters/TextPositionControls.h"
#include "model/flow/FolderNode.h"
#include "model/xml/KeptXml.h"

namespace dialogs {

namespace {

void setNumberText(ControlFields& page, int id, int value) { page.setText(id, QString::number(value)); }

}  // namespace

CDownsamplePage::CDownsamplePage(actions::AConvert& work)
    : CToolTipPage(pageIdDownsample, QStringLiteral("Downsample"),
                   {{qualityEdit, ControlKind::edit, QStringLiteral("JPEG quality"), Place::row, Width::number},
                    {0, ControlKind::group, QStringLiteral("Change resolution")},
                    {noneRadio, ControlKind::radio, QStringLiteral("None")},
                    {toDpiRadio, ControlKind::radio, QStringLiteral("To DPI")},
                    {dpiEdit, ControlKind::edit, {}, Place::row, Width::number}}),
      work_(work) {}

void CDownsamplePage::onInit() {
  setNumberText(*this, qualityEdit, work_.quality);
  setChecked(noneRadio, work_.downsampleType == 0);
  // Any type other than 0 shows as To DPI, and updateRules then stores it as 1; a stored 2
  // therefore becomes 1.
  setChecked(toDpiRadio, work_.downsampleType != 0);
  setNumberText(*this, dpiEdit, work_.dpi);
}

void CDownsamplePage::updateRules() {
  // Stored as soon as clicked.
  work_.downsampleType = checked(toDpiRadio) ? 1 : 0;
}

bool CDownsamplePage::onKillActive() {
  // typedNumber gives 0 for empty or non-numeric text, so the lower bounds of 1 also refuse those:
  // "85%" is taken as 85, "abc" is refused.
  const int quality = typedNumber(text(qualityEdit));
  const int dpi = typedNumber(text(dpiEdit));
  if (quality < 1 || quality > 100) throwCode(qualityEdit, "JPEG quality must be a number between 0 and 100");
  // The DPI is checked even when None is chosen, because it is stored in either case.
  if (dpi < 1) throwCode(dpiEdit, "DPI must be a positive number");
  // Both values are stored only after both checks have passed, so a refusal leaves the earlier
  // quality and DPI together in the copy.
  work_.quality = quality;
  work_.dpi = dpi;
  return true;
}

CConvertSheet::CConvertSheet(actions::AConvert& action, QString caption, int pageId, std::vector<ControlSpec> controls,
                             bool hideSelf, QString title)
    : CToolTipSheetPage(std::move(caption), pageId, std::move(controls), hideSelf, std::move(title)),
      action_(action), work_(std::make_unique<actions::AConvert>()) {
  // The copy must be complete before a derived constructor runs, since its pages are built on
  // references to work() and read their first values from it.
  work_->copy(action);
}

// The pages' stores must have reached work_ by the time run returns, because the copy back is
// taken right after it. With any other result action_ is not touched and the edits go away with
// the sheet.
int CConvertSheet::DoModal(SubDialogs& dialogs) {
  const int result = dialogs.run(*this);
  if (result == IDOK) action_.copy(*work_);
  return result;
}

CConvertPdfPage::CConvertPdfPage(actions::AConvert& action, ConvertEditors editors)
    : CConvertSheet(action, QStringLiteral("Convert Properties"), pageIdPdf,
                    {{metadataCheck, ControlKind::check, QStringLiteral("Write meta data to xml file")},
                     {clippingCheck, ControlKind::check, QStringLiteral("Use clipping path")},
                     {0, ControlKind::group, QStringLiteral("Tiled background image")},
                     {backgroundCheck, ControlKind::check, QStringLiteral("Enable")},
                     {backgroundEdit, ControlKind::label, {}},
                     {browseButton, ControlKind::button, QStringLiteral("Browse")}},
                    false, QStringLiteral("PDF")),
      editors_(editors), downsample_(work()) {
  // downsample_ edits the same copy as this page, so one copy back in DoModal carries the settings
  // of both.
  addPage(downsample_);
}

void CConvertPdfPage::onInit() {
  setChecked(metadataCheck, work().typeSettings<actions::CreatePdfSettings>().writeMetadata);
  setChecked(clippingCheck, work().typeSettings<actions::CreatePdfSettings>().useClippingPath);
  setChecked(backgroundCheck, work().typeSettings<actions::CreatePdfSettings>().useBackground);
  // The background image has no path field of its own in these settings; the action's general
  // filePath holds it.
  setText(backgroundEdit, work().filePath);
}

void CConvertPdfPage::onCommand(int id) {
  if (id != browseButton) return;
  const auto path = editors_.dialogs.prompts().chooseFile(
      QStringLiteral("Tiled background image"),
      QStringLiteral("BMP (*.bmp);;Jpeg (*.jpg);;PNG (*.png);;GIF (*.gif);;All (*)"), false);
  // A cancelled file choice keeps the path already shown.
  if (!path) return;
  // Only the field changes here; onOK reads it back into the copy, so the field is the sole holder
  // of a new path until then.
  setText(backgroundEdit, *path);
  requestPush();
}

void CConvertPdfPage::onOK() {
  work().typeSettings<actions::CreatePdfSettings>().writeMetadata = checked(metadataCheck);
  work().typeSettings<actions::CreatePdfSettings>().useClippingPath = checked(clippingCheck);
  work().typeSettings<actions::CreatePdfSettings>().useBackground = checked(backgroundCheck);
  // A path longer than maxPathLength is cut to that length without a message.
  work().filePath = text(backgroundEdit).left(maxPathLength);
}

CComparePdfPage::CComparePdfPage(actions::AConvert& action, ConvertEditors editors)
    : CConvertSheet(action, QStringLiteral("Compare Properties"), pageIdCompare,
                    // The chosen folder in a field, Browse after it.
                    {{0, ControlKind::group, QStringLiteral("Other file")},
                     {folderName, ControlKind::label, {}, Place::row, Width::path},
                     {browseButton, ControlKind::button, QStringLiteral("Browse")},
                     {compareCombo, ControlKind::combo, QStringLiteral("Compare")},
                     {propertiesButton, ControlKind::button, QStringLiteral("Properties")},
                     {0, ControlKind::group, QStringLiteral("Copy original files to destination folder")},
                     {neverRadio, ControlKind::radio, QStringLiteral("Never")},
                     {differentRadio, ControlKind::radio, QStringLiteral("Only if files are different")},
                     {alwaysRadio, ControlKind::radio, QStringLiteral("Always")},
                     {keepOtherRadio, ControlKind::radio, QStringLiteral("Never but do not delete other file")}},
                    false, QStringLiteral("PDF")),
      editors_(editors), downsample_(work()) {
  addPage(downsample_);
}

void CComparePdfPage::onInit() {
  // The folder is optional: without one the field is empty.
  const FolderNode* folder = work().altDestinationFolder;
  setText(folderName, folder ? folder->path() : QString());
  control(compareCombo).items = {QStringLiteral("BMP"), QStringLiteral("Imagecompare")};
  // Clamping picks the nearest valid row for a stored value outside the list, so 5 shows as row 1
  // and -3 as row 0. updateRules then writes the row shown back to the copy.
  control(compareCombo).current = std::clamp(work().typeSettings<actions::CompareImageSettings>().type, 0, 1);
  const int copyType = std::clamp(work().typeSettings<actions::CompareImageSettings>().copyType, 0, 3);
  // The radio's distance from neverRadio is the stored copy type, so the four ids must stay
  // consecutive and in the order of the stored values. A copyType of 2 checks neverRadio + 2.
  for (int radio = neverRadio; radio <= keepOtherRadio; ++radio) setChecked(radio, radio - neverRadio == copyType);
}

void CComparePdfPage::updateRules() {
  // The combo and the radios are stored as soon as they change.
  work().typeSettings<actions::CompareImageSettings>().type = control(compareCombo).current;
  for (int radio = neverRadio; radio <= keepOtherRadio; ++radio) {
    // The reverse of the mapping in onInit; with no radio checked the stored copy type stays as it
    // is.
    if (checked(radio)) work().typeSettings<actions::CompareImageSettings>().copyType = radio - neverRadio;
  }
  // Only row 1, Imagecompare, has the tolerance and markup settings that the nested dialog edits.
  setEnabled(propertiesButton, work().typeSettings<actions::CompareImageSettings>().type == 1);
}

void CComparePdfPage::onCommand(int id) {
  // The host may offer no folder choice, in which case Browse does nothing.
  if (id == browseButton && editors_.host.chooseFolder) {
    // A null result means nothing was chosen and keeps the present folder. The copy takes the
    // chosen FolderNode by pointer, so the folder itself is not duplicated.
    if (FolderNode* folder = editors_.host.chooseFolder(work().altDestinationFolder, 0)) {
      work().altDestinationFolder = folder;
      setText(folderName, folder->path());
      requestPush();
    }
  } else if (id == propertiesButton) {
    // The dialog works on the sheet's copy and not on the action, so its OK takes effect only if
    // the sheet is closed with OK as well.
    CImageCompareDlg dialog(work());
    editors_.dialogs.run(dialog);
  }
}

CImageCompareDlg::CImageCompareDlg(actions::AConvert& work)
    : CToolTipDlg(dialogIdImageCompare, false, QStringLiteral("Image Compare Properties"),
                  {{0, ControlKind::group, QStringLiteral("Markup Tolerance Properties")},
                   {percentEdit, ControlKind::edit, QStringLiteral("Percent"), Place::row, Width::number},
                   {areaEdit, ControlKind::edit, QStringLiteral("Area"), Place::row, Width::number},
                   {thresholdEdit, ControlKind::edit, QStringLiteral("Threshold"), Place::row, Width::number},
                   {markupCombo, ControlKind::combo, QStringLiteral("Markup Mode")},
                   {opacityEdit, ControlKind::edit, QStringLiteral("Image Opacity"), Place::row, Width::number}}),
      work_(work) {}

void CImageCompareDlg::onInit() {
  const actions::CompareImageSettings& s = work_.typeSettings<actions::CompareImageSettings>();
  setNumberText(*this, percentEdit, s.percent);
  setNumberText(*this, areaEdit, s.area);
  setNumberText(*this, thresholdEdit, s.threshold);
  control(markupCombo).items = {QStringLiteral("None"), QStringLiteral("Grid"), QStringLiteral("Outline"),
                                QStringLiteral("Rectangle")};
  // A stored mode outside the four rows shows no choice instead of being clamped to a neighbour: 2
  // shows Outline, 7 shows an empty combo.
  control(markupCombo).current = s.markupMode >= 0 && s.markupMode < 4 ? s.markupMode : -1;
  setNumberText(*this, opacityEdit, s.opacity);
}

// The fields reach the sheet's copy only here, so cancelling this dialog leaves the copy as it was
// without a second copy of the settings.
void CImageCompareDlg::onOK() {
  actions::CompareImageSettings& s = work_.typeSettings<actions::CompareImageSettings>();
  s.percent = typedNumber(text(percentEdit));
  s.area = typedNumber(text(areaEdit));
  s.threshold = typedNumber(text(thresholdEdit));
  s.markupMode = control(markupCombo).current;
  s.opacity = typedNumber(text(opacityEdit));
}

CItemcodePropertiesPage::CItemcodePropertiesPage(actions::InDesignPageNames& names)
    : CToolTipPage(pageIdItemcode, QStringLiteral("Itemcode properties"),
                   {{0, ControlKind::group, QStringLiteral("Replace existing itemcode in generated files with")},
                    {lengthRadio, ControlKind::radio, QStringLiteral("Length of pagenumber (leading zeroes are inserted)")},
                    {lengthEdit, ControlKind::edit, {}, Place::row, Width::number},
                    {nameRadio, ControlKind::radio, QStringLiteral("Name from indesign")},
                    {keepRadio, ControlKind::radio, QStringLiteral("Do not change itemcode")}}),
      names_(names) {}

void CItemcodePropertiesPage::onInit() {
  // The mode is again the distance from the first radio, here lengthRadio, so the three ids must
  // be consecutive. A stored 4 is clamped to 2 and checks keepRadio.
  const int mode = std::clamp(names_.itemCode, 0, 2);
  for (int radio = lengthRadio; radio <= keepRadio; ++radio) setChecked(radio, radio - lengthRadio == mode);
  // updateRules does not set this state again, so the radio stays disabled; it can still appear
  // checked when the stored mode selects it.
  setEnabled(nameRadio, false);
  setNumberText(*this, lengthEdit, names_.pageNumLength);
}

// The mode is stored on every change, while the length waits for onKillActive, when typing is
// finished.
void CItemcodePropertiesPage::updateRules() {
  for (int radio = lengthRadio; radio <= keepRadio; ++radio) {
    if (checked(radio)) names_.itemCode = radio - lengthRadio;
  }
}

bool CItemcodePropertiesPage::onKillActive() {
  // The length is stored whichever radio is checked, so it is kept for a later switch back to the
  // length mode; text without a number is stored as 0.
  names_.pageNumLength = typedNumber(text(lengthEdit));
  return true;
}

namespace {

// The language id's cut-out rule is kept as its "indlngid" attributes.
const QString languagePrefix = QStringLiteral("indlngid");

QString languageValue(const actions::InDesignPageNames& names, const char* field) {
  // The attribute name is the prefix followed by the field, such as "indlngidfrom". A missing
  // attribute reads as empty text, so a rule never stored gives an empty position.
  return keptValue(names.languageIdPosition, languagePrefix + QLatin1String(field)).value_or(QString());
}

TextPosition languagePosition(const actions::InDesignPageNames& names) {
  TextPosition position;
  position.fromText = languageValue(names, "from");
  position.toText = languageValue(names, "to");
  // A flag is on only for exactly "1"; a missing attribute or other text counts as off.
  position.forward = languageValue(names, "forward") == QLatin1String("1");
  // The left flag is kept under the name "numberforwards"; storeLanguagePosition writes it under
  // the same name, and the two must stay matched.
  position.left = languageValue(names, "numberforwards") == QLatin1String("1");
  position.relativeTo = languageValue(names, "relativeto") == QLatin1String("1");
  return position;
}

// Writes the five attributes that languagePosition reads. A position from "3" to "5" with left set
// becomes indlngidfrom "3", indlngidto "5" and indlngidnumberforwards "1", and reads back the
// same.
void storeLanguagePosition(actions::InDesignPageNames& names, const TextPosition& position) {
  const auto set = [&names](const char* field, const QString& value) {
    setKeptValue(names.languageIdPosition, languagePrefix + QLatin1String(field), value);
  };
  // Flags that are off are written as "0" and not left out, so an older "1" is overwritten.
  const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
  set("forward", flag(position.forward));
  set("to", position.toText);
  set("from", position.fromText);
  set("numberforwards", flag(position.left));
  set("relativeto", flag(position.relativeTo));
}

}  // namespace

CLanguagesPage::CLanguagesPage(actions::InDesignPageNames& names, Prompts& prompts)
    : CToolTipPage(pageIdLanguages, QStringLiteral("Languages"),
                   {{enableCheck, ControlKind::check, QStringLiteral("Enable multi language")},
                    {0, ControlKind::group, QStringLiteral("Language ID")},
                    {fromEdit, ControlKind::edit, QStringLiteral("From"), Place::row, Width::number},
                    {toEdit, ControlKind::edit, QStringLiteral("To"), Place::row, Width::number},
                    {relativeToCheck, ControlKind::check, QStringLiteral("Relative To field")},
                    {leftRadio, ControlKind::radio, QStringLiteral("Left")},
                    {rightRadio, ControlKind::radio, QStringLiteral("Right")},
                    {directionCombo, ControlKind::combo, QStringLiteral("Direction")}}),
      names_(names), prompts_(prompts) {}

void CLanguagesPage::onInit() {
  setChecked(enableCheck, names_.multiLanguage);
  // The helper is created anew for each call and dropped again, so what lasts between calls is in
  // the page's own fields.
  CFromToControls(*this).init(languagePosition(names_));
}

void CLanguagesPage::updateRules() { CFromToControls(*this).update(); }

void CLanguagesPage::onOK() {
  // Switching the languages off keeps the stored position, so it is shown again the next time the
  // page opens.
  if (!checked(enableCheck)) {
    names_.multiLanguage = false;
    return;
  }
  // A refused position is reported, but does not keep the sheet open.
  TextPosition position = languagePosition(names_);
  // save works on a local position. If it refuses, the function returns before anything is stored,
  // and both the old position and the old multiLanguage flag remain.
  try {
    CFromToControls(*this).save(position);
  } catch (const CWException& refused) {
    prompts_.message(refused.message());
    return;
  }
  // The position is stored before the flag is set, so multi language is switched on only together
  // with a position that was accepted.
  storeLanguagePosition(names_, position);
  names_.multiLanguage = true;
}

// The sheet has no controls of its own and hides itself, leaving just the three added pages. The
// itemcode and languages pages share one pageNames object inside the work copy, each changing its
// own fields of it, so neither overwrites the other's edits.
CInDesignPdfPage::CInDesignPdfPage(actions::AConvert& action, ConvertEditors editors)
    : CConvertSheet(action, QStringLiteral("Make PDF from Indesign Document"), 0, {}, true, {}),
      profile_(work(), editors), itemcode_(work().typeSettings<actions::InDesignPdfSettings>().pageNames),
      languages_(work().typeSettings<actions::InDesignPdfSettings>().pageNames, editors.dialogs.prompts()) {
  addPage(profile_);
  addPage(itemcode_);
  addPage(languages_);
}

}  // namespace dialogs
