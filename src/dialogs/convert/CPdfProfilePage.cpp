#include "dialogs/convert/CPdfProfilePage.h"

#include "app/CWException.h"
#include "dialogs/Prompts.h"
#include "dialogs/SubDialogs.h"
#include "dialogs/actionsheet/ActionSheetHost.h"
#include "dialogs/prefixes/CPrefixListDlg.h"

namespace dialogs {

CPdfProfilePage::CPdfProfilePage(actions::AConvert& work, ConvertEditors editors)
    : CToolTipPage(pageIdPdfProfile, QStringLiteral("PDF Profile"),
                   {{0, ControlKind::group, QStringLiteral("PDF Profile")},
                    {presetRadio, ControlKind::radio, QStringLiteral("Preset")},
                    {presetCombo, ControlKind::combo, {}},
                    {prefixRadio, ControlKind::radio, QStringLiteral("Preset by prefix")},
                    {prefixesButton, ControlKind::button, QStringLiteral("Prefixes")},
                    {logCheck, ControlKind::check, QStringLiteral("Write log file if there are errors")},
                    {outputCheck, ControlKind::check, QStringLiteral("Output PDF if there are errors")}}),
      work_(work), editors_(editors) {}

bool CPdfProfilePage::usesPrefixList() const {
  return work_.destinationPrefixes && work_.destinationPrefixes->usePrefix;
}

void CPdfProfilePage::onInit() {
  // InDesign's failure is told, and the page opens with an empty list.
  try {
    if (editors_.host.pdfPresets) presets_ = editors_.host.pdfPresets();
  } catch (const CWException& failed) {
    presets_.clear();
    editors_.dialogs.prompts().message(QStringLiteral("Error : %1").arg(failed.message()));
  }
  int chosen = presets_.isEmpty() ? -1 : 0;
  for (int i = 0; i < presets_.size(); ++i) {
    if (presets_[i].compare(work_.indesignPdf.pdfProfile, Qt::CaseInsensitive) == 0) chosen = i;
  }
  control(presetCombo).items = presets_;
  control(presetCombo).current = chosen;
  setChecked(logCheck, work_.saveWarningLog);
  setChecked(outputCheck, work_.indesignPdf.errorOutput);
  setChecked(prefixRadio, usesPrefixList());
  setChecked(presetRadio, !usesPrefixList());
}

void CPdfProfilePage::updateRules() {
  const bool byPrefix = checked(prefixRadio);
  if (work_.destinationPrefixes) work_.destinationPrefixes->usePrefix = byPrefix;
  setEnabled(prefixesButton, byPrefix);
  setEnabled(presetCombo, !byPrefix);
}

void CPdfProfilePage::onCommand(int id) {
  if (id != prefixesButton || !work_.destinationPrefixes) return;
  // The entries pick one of the presets by the file's name.
  CPrefixListDlg list(work_, *work_.destinationPrefixes, &presets_, false, editors_.dialogs);
  editors_.dialogs.run(list);
}

bool CPdfProfilePage::onKillActive() {
  if (!usesPrefixList()) {
    const int chosen = control(presetCombo).current;
    if (chosen < 0 || chosen >= presets_.size()) throwCode(presetCombo, "Please select a valid PDF profile");
    work_.indesignPdf.pdfProfile = presets_[chosen];
  }
  work_.saveWarningLog = checked(logCheck);
  work_.indesignPdf.errorOutput = checked(outputCheck);
  return true;
}

}  // namespace dialogs
