/*
 * Lets the operator choose an InDesign export preset or a prefix list, and edits the sheet's work
 * copy directly. The first onInit starts a read of the presets on the worker and shows a waiting
 * message; takePresets later fills the combo from the answer. The radio choice goes into the copy
 * in updateRules, while the preset and the two error options are stored when the page is left.
 */
#include "dialogs/convert/CPdfProfilePage.h"

#include "app/CWException.h"
#include "dialogs/actionpages/ActionSheetHost.h"
#include "dialogs/forms/SubDialogs.h"
#include "dialogs/prefixes/CPrefixListDlg.h"
#include "dialogs/presenters/Prompts.h"

#include <exception>
#include <utility>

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
      work_(work),
      editors_(editors),
      waitingMessage_(editors.host, QStringLiteral("Starting InDesign")),
      reader_({{}, [this](PresetsRead read) { takePresets(std::move(read)); }}) {}

bool CPdfProfilePage::usesPrefixList() const {
  return work_.destinationPrefixes && work_.destinationPrefixes->usePrefix;
}

void CPdfProfilePage::onInit() {
  setChecked(logCheck, work_.saveWarningLog);
  setChecked(outputCheck, work_.typeSettings<actions::InDesignPdfSettings>().errorOutput);
  setChecked(prefixRadio, usesPrefixList());
  setChecked(presetRadio, !usesPrefixList());
  // onInit may run again when the page is shown again; asked_ keeps it from starting a second
  // read.
  if (!editors_.host.pdfPresets || asked_) return;
  asked_ = true;
  waiting_ = true;
  waitingMessage_.show(true);
  // The job holds its own copy of the read function and does not touch the page. Exceptions caught
  // here travel back as text, so takePresets can report them on the GUI thread.
  reader_.start([read = editors_.host.pdfPresets](const DialogWork&) {
    PresetsRead result;
    try {
      result.presets = read();
    } catch (const CWException& failed) {
      result.error = failed.message();
    } catch (const std::exception& failed) {
      result.error = QString::fromLocal8Bit(failed.what());
    }
    return result;
  });
}

void CPdfProfilePage::takePresets(PresetsRead read) {
  const std::optional<QStringList>& presets = read.presets;
  const std::optional<QString>& error = read.error;
  if (!presets && !error) return;
  waiting_ = false;
  waitingMessage_.show(false);
  // What the operator did meanwhile stays.
  pullForm();
  if (presets) {
    const actions::InDesignPdfSettings& settings = work_.typeSettings<actions::InDesignPdfSettings>();
    presets_ = *presets;
    // A stored profile that is not in the list falls back to the first preset, and an empty list
    // has no choice. With presets "Web" and "Print", a stored "print" selects row 1, because case
    // is ignored.
    int chosen = presets_.isEmpty() ? -1 : 0;
    for (int i = 0; i < presets_.size(); ++i) {
      if (presets_[i].compare(settings.pdfProfile, Qt::CaseInsensitive) == 0) chosen = i;
    }
    control(presetCombo).items = presets_;
    control(presetCombo).current = chosen;
  }
  requestPush();
  refreshForm();
  // InDesign's failure is told, and the list stays empty.
  if (error) editors_.dialogs.prompts().message(QStringLiteral("Error : %1").arg(*error));
}

void CPdfProfilePage::updateRules() {
  const bool byPrefix = checked(prefixRadio);
  // usesPrefixList reads this flag and not the radio, so it must be current before onKillActive
  // decides which check applies.
  if (work_.destinationPrefixes) work_.destinationPrefixes->usePrefix = byPrefix;
  // The prefix entries choose among the presets: edited once they are known.
  setEnabled(prefixesButton, byPrefix && !waiting_);
  setEnabled(presetCombo, !byPrefix);
}

void CPdfProfilePage::onCommand(int id) {
  if (id != prefixesButton || waiting_ || !work_.destinationPrefixes) return;
  // The entries pick one of the presets by the file's name.
  CPrefixListDlg list(work_, *work_.destinationPrefixes, &presets_, false, editors_.dialogs);
  editors_.dialogs.run(list);
}

bool CPdfProfilePage::onKillActive() {
  if (!usesPrefixList()) {
    const int chosen = control(presetCombo).current;
    // Until the presets have arrived presets_ is empty, so every row is refused here and the page
    // cannot be left in preset mode. In prefix mode the check is skipped and the stored profile
    // name stays unchanged.
    if (chosen < 0 || chosen >= presets_.size()) throwCode(presetCombo, "Please select a valid PDF profile");
    work_.typeSettings<actions::InDesignPdfSettings>().pdfProfile = presets_[chosen];
  }
  work_.saveWarningLog = checked(logCheck);
  work_.typeSettings<actions::InDesignPdfSettings>().errorOutput = checked(outputCheck);
  return true;
}

}  // namespace dialogs
