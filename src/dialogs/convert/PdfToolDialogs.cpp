// The dialogs of the types that take PDF files apart or together: Split,
// CMYK equivalence, Merge, ZIP and Watermark.
#include "actions/ZipRules.h"
#include "app/CWException.h"
#include "dialogs/actionpages/ActionSheetHost.h"
#include "dialogs/convert/ConvertDialogs.h"
#include "dialogs/forms/SubDialogs.h"
#include "dialogs/presenters/Prompts.h"
#include "model/flow/FolderNode.h"

namespace dialogs {

CSplitPropertiesDlg::CSplitPropertiesDlg(actions::AConvert& action)
    : CConvertSettingsDlg(action, dialogIdSplit, false, QStringLiteral("Split properties"),
                          {{engineCombo, ControlKind::combo, QStringLiteral("Split")}}) {}

// The entry index is the SplitType value: the selected entry is int(type), and store() casts the
// selected index back. The entries therefore have to stay in the order of the enum; index 1, for
// example, is shown as "Acrobat".
void CSplitPropertiesDlg::onInit() {
  fillCombo(engineCombo,
            {QStringLiteral("DynaPDf"), QStringLiteral("Acrobat"), QStringLiteral("APToolkit 3.5.2"),
             QStringLiteral("APToolkit 4")},
            int(work().typeSettings<actions::SplitPdfSettings>().type));
}

void CSplitPropertiesDlg::store() {
  work().typeSettings<actions::SplitPdfSettings>().type = actions::SplitType(control(engineCombo).current);
}

CCmykEquivalenceDlg::CCmykEquivalenceDlg(actions::AConvert& action, ConvertEditors editors)
    : CConvertSettingsDlg(action, dialogIdCmyk, false,
                          QStringLiteral("Insert correct CMYK equivalence values in separations extracted from other PDF"),
                          // The chosen folder in a field, Browse after it.
                          {{0, ControlKind::group, QStringLiteral("Other file")},
                           {folderName, ControlKind::label, {}, Place::row, Width::path},
                           {browseButton, ControlKind::button, QStringLiteral("Browse")}}),
      editors_(editors) {}

void CCmykEquivalenceDlg::onInit() {
  // A null folder is a legal state and shows as an empty label.
  const FolderNode* folder = work().altDestinationFolder;
  setText(folderName, folder ? folder->path() : QString());
}

// Browse does nothing when the host supplies no folder chooser. A null result from the chooser
// leaves both the folder and the label alone; otherwise the folder goes into work() at once and
// the label merely mirrors it.
void CCmykEquivalenceDlg::onCommand(int id) {
  if (id != browseButton || !editors_.host.chooseFolder) return;
  if (FolderNode* folder = editors_.host.chooseFolder(work().altDestinationFolder, 0)) {
    work().altDestinationFolder = folder;
    setText(folderName, folder->path());
    requestPush();
  }
}

CMergePdfDlg::CMergePdfDlg(actions::AConvert& action)
    : CConvertSettingsDlg(action, dialogIdMerge, false, QStringLiteral("Merge PDF files"),
                          {{0, ControlKind::group, QStringLiteral("Merge when")},
                           {waitRadio, ControlKind::radio, QStringLiteral("Wait")},
                           {minutesEdit, ControlKind::edit, QStringLiteral("minutes"), Place::row, Width::number},
                           {statusDbRadio, ControlKind::radio, QStringLiteral("Use statuscode DB to determine number of pages")},
                           {projectRadio, ControlKind::radio,
                            QStringLiteral("Project (custom view) determines number of pages")},
                           {partsOnlyCheck, ControlKind::check,
                            QStringLiteral("Only compare projectcode and itemcode or look entire filename")}}) {}

void CMergePdfDlg::onInit() {
  // The type doubles as the offset of a radio from waitRadio, so the three ids must be consecutive
  // and in the order of the types. Clamping gives an out-of-range value a radio as well: a stored
  // 7 becomes 2 and checks projectRadio, and store() then writes 2.
  mergeType_ = std::clamp(work().typeSettings<actions::MergePdfsSettings>().type, 0, 2);
  for (int radio = waitRadio; radio <= projectRadio; ++radio) setChecked(radio, radio - waitRadio == mergeType_);
  // zipDelay counts milliseconds while the field shows whole minutes: 300000 appears as 5, and
  // 150000 appears as 2 because the division drops the rest.
  setNumber(minutesEdit, work().zipDelay / 60000);
  // The check box has the opposite sense of the setting, so it is negated here and again in
  // store().
  setChecked(partsOnlyCheck, !work().typeSettings<actions::MergePdfsSettings>().useWholeFileName);
}

// Compares the checked radio with the remembered mergeType_, so a call without a change of radio
// does nothing. Opened with type 1, the first real change might be a click on Wait: mergeType_
// becomes 0 and the minutes are enabled; a click on the project radio then makes it 2 and disables
// them. store() writes mergeType_ and does not look at the radios, so a click reaches the action
// through this method.
void CMergePdfDlg::updateRules() {
  // Only a click changes the minutes' state: opening leaves it enabled.
  for (int radio = waitRadio; radio <= projectRadio; ++radio) {
    if (!checked(radio) || radio - waitRadio == mergeType_) continue;
    mergeType_ = radio - waitRadio;
    setEnabled(minutesEdit, radio == waitRadio);
  }
}

void CMergePdfDlg::store() {
  work().typeSettings<actions::MergePdfsSettings>().type = mergeType_;
  work().zipDelay = number(minutesEdit) * 60000;
  work().typeSettings<actions::MergePdfsSettings>().useWholeFileName = !checked(partsOnlyCheck);
}

CZipDlg::CZipDlg(actions::AConvert& action)
    : CConvertSettingsDlg(action, dialogIdZip, true, QStringLiteral("Zip files or folders"),
                          {{nameEdit, ControlKind::edit, QStringLiteral("Zip filename")},
                           {0, ControlKind::group, QStringLiteral("Zip folders")},
                           {foldersCheck, ControlKind::check, QStringLiteral("Enable")},
                           {delayEdit, ControlKind::edit, QStringLiteral("Delay (minutes)"), Place::row, Width::number},
                           {bypassCheck, ControlKind::check, QStringLiteral("Bypass zip files")}}) {}

void CZipDlg::onInit() {
  // The suggested name is only put in the field here; it enters the action when store() runs.
  setText(nameEdit, work().filePath.isEmpty() ? QStringLiteral("$filetitle.zip") : work().filePath);
  setChecked(foldersCheck, work().typeSettings<actions::ZipSettings>().folders);
  // The delay is read as unsigned, unlike in the Merge dialog, so a negative stored value shows as
  // a large positive number: -1 appears as 71582.
  setText(delayEdit, QString::number(unsigned(work().zipDelay) / 60000u));
  setChecked(bypassCheck, work().typeSettings<actions::ZipSettings>().bypass);
}

// The name is checked in full before the first write to work(), so a refused name leaves the
// action as it was, including its folder, delay and bypass settings.
void CZipDlg::store() {
  QString name = text(nameEdit);
  // An empty name would become the hidden file ".zip".
  if (name.trimmed().isEmpty()) throwCode(nameEdit, "%s", actions::zipNameFault(QString()));
  // The suffix test ignores case: "Pages.ZIP" stays as typed, while "pages" becomes "pages.zip".
  if (!name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) name += QLatin1String(".zip");
  // Runs after the suffix is added, so the rules see the name exactly as it will be stored. An
  // empty result means that no fault was found.
  if (const QString fault = actions::zipNameFault(name); !fault.isEmpty()) throwCode(nameEdit, "%s", fault);
  work().filePath = name;
  work().typeSettings<actions::ZipSettings>().folders = checked(foldersCheck);
  // An entry out of range keeps the delay as it was.
  const int minutes = number(delayEdit);
  // The range test comes before the multiplication, so only an accepted number of minutes is
  // converted; 5 is stored as 300000.
  if (minutes >= 0 && minutes <= maxDelayMinutes) work().zipDelay = minutes * 60000;
  work().typeSettings<actions::ZipSettings>().bypass = checked(bypassCheck);
}

CWatermarkDlg::CWatermarkDlg(actions::AConvert& action, ConvertEditors editors)
    : CConvertSettingsDlg(action, dialogIdWatermark, true, QStringLiteral("Insert Watermark in PDF"),
                          {{0, ControlKind::group, QStringLiteral("Watermark")},
                           {fileEdit, ControlKind::label, {}},
                           {browseButton, ControlKind::button, QStringLiteral("Browse")},
                           {positionCombo, ControlKind::combo, QStringLiteral("Position")},
                           {onTopCheck, ControlKind::check, QStringLiteral("Insert water mark on top")},
                           {stretchCheck, ControlKind::check, QStringLiteral("Stretch watermark to fit PDF")}}),
      editors_(editors) {}

// The label is for display only. The path lives in work().filePath and store() does not read the
// label, so the hint shown for an empty path cannot end up as a file name.
void CWatermarkDlg::showFile() {
  setText(fileEdit, work().filePath.isEmpty() ? QStringLiteral("Click Browse to select watermark file") : work().filePath);
}

void CWatermarkDlg::onInit() {
  showFile();
  // The stored position is the entry index, from 0 for the upper left corner to 4 for centered.
  // Reordering the entries would change the meaning of positions already stored.
  fillCombo(positionCombo,
            {QStringLiteral("Upper left corner"), QStringLiteral("Upper right corner"),
             QStringLiteral("Lower left corner"), QStringLiteral("Lower right corner"), QStringLiteral("Centered")},
            work().typeSettings<actions::WatermarkSettings>().position);
  setChecked(onTopCheck, work().typeSettings<actions::WatermarkSettings>().onTop);
  setChecked(stretchCheck, work().typeSettings<actions::WatermarkSettings>().stretch);
}

// The chosen path is written to work() straight away, before showFile(), which reads it from
// there. When the chooser returns no path, the earlier file stays.
void CWatermarkDlg::onCommand(int id) {
  if (id != browseButton) return;
  const auto path = editors_.dialogs.prompts().chooseFile(
      QStringLiteral("Watermark"), QStringLiteral("PDF (*.pdf);;JPEG (*.jpg);;PNG (*.png);;All (*)"), false);
  if (!path) return;
  work().filePath = *path;
  showFile();
  requestPush();
}

void CWatermarkDlg::store() {
  work().typeSettings<actions::WatermarkSettings>().position = control(positionCombo).current;
  work().typeSettings<actions::WatermarkSettings>().onTop = checked(onTopCheck);
  work().typeSettings<actions::WatermarkSettings>().stretch = checked(stretchCheck);
}

}  // namespace dialogs
