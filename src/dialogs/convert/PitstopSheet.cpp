/*
 * Shows and edits one Pitstop record on three pages: the sheet's own page with the profile and
 * Action Lists, and the Report and Error pages, which hold references to the same record inside
 * the sheet's copy of the action. The two extra pages fill their controls in onInit() and write
 * them back in onKillActive(), each with its own insert position. The main page works more
 * directly: its radios set the prefix flag at once, and its buttons open nested dialogs on the
 * copy. Those dialogs take the known profiles from a shared resources object that the sheet keeps
 * alive.
 */
#include "dialogs/convert/PitstopSheet.h"

#include "dialogs/actionpages/ActionSheetHost.h"
#include "dialogs/forms/SubDialogs.h"
#include "dialogs/pitstop/PitstopDialogs.h"
#include "dialogs/prefixes/CPrefixListDlg.h"
#include "dialogs/presenters/TextPositionControls.h"
#include "model/settings/PitstopSettings.h"

namespace dialogs {

namespace {

// Appends the same five position controls, with the same ids, to the controls of either page, so
// that CAtPositionControls can serve both.
std::vector<ControlSpec> withInsertControls(std::vector<ControlSpec> controls) {
  for (ControlSpec spec : std::initializer_list<ControlSpec>{
           {0, ControlKind::group, QStringLiteral("Insert position")},
           {atLeftRadio, ControlKind::radio, QStringLiteral("Left")},
           {atRightRadio, ControlKind::radio, QStringLiteral("Right")},
           {atEdit, ControlKind::edit, QStringLiteral("At"), Place::row, Width::number},
           {atDirectionCombo, ControlKind::combo, {}}}) {
    controls.push_back(spec);
  }
  return controls;
}

// Passes the four fields on as an AtPosition; storeInsertRule() is the way back, and both list the
// fields in the same order.
void showInsertRule(ControlFields& page, const insertType& rule) {
  CAtPositionControls(page).init(AtPosition{rule.at, rule.atText, rule.insertLeft, rule.forward});
}

// Refuses an invalid position (the page stays); else stores it.
void storeInsertRule(ControlFields& page, insertType& rule) {
  // save() works on a local copy that starts from the stored values. The rule is assigned only
  // after save() has returned, so a refused position cannot leave it half changed.
  AtPosition position{rule.at, rule.atText, rule.insertLeft, rule.forward};
  CAtPositionControls(page).save(position);
  rule.at = position.at;
  rule.atText = position.atText;
  rule.insertLeft = position.insertLeft;
  rule.forward = position.forward;
}

}  // namespace

CPitstopReportPage::CPitstopReportPage(pitstopSettingsType& record)
    : CToolTipPage(pageIdReport, QStringLiteral("Report"),
                   withInsertControls({{0, ControlKind::group, QStringLiteral("Save report when ...")},
                                       {cleanCheck, ControlKind::check, QStringLiteral("No warnings or errors")},
                                       {warningsCheck, ControlKind::check, QStringLiteral("Warnings but no errors")},
                                       {errorsCheck, ControlKind::check, QStringLiteral("Errors")},
                                       {textEdit, ControlKind::edit, QStringLiteral("Report Text")}})),
      record_(record) {}

void CPitstopReportPage::onInit() {
  setChecked(cleanCheck, record_.reportSuccess);
  setChecked(warningsCheck, record_.reportWarning);
  setChecked(errorsCheck, record_.reportError);
  setText(textEdit, record_.reportText);
  showInsertRule(*this, record_.reportInsert);
}

void CPitstopReportPage::updateRules() { CAtPositionControls(*this).update(); }

bool CPitstopReportPage::onKillActive() {
  // Comes first because it can refuse. It returns nothing, so a refusal leaves this method by
  // exception, before any other field of the record is written.
  storeInsertRule(*this, record_.reportInsert);
  record_.reportSuccess = checked(cleanCheck);
  record_.reportWarning = checked(warningsCheck);
  record_.reportError = checked(errorsCheck);
  // Longer text is cut to the record's limit without a message.
  record_.reportText = text(textEdit).left(pitstopSettingsType::textLength);
  return true;
}

CPitstopErrorPage::CPitstopErrorPage(pitstopSettingsType& record)
    : CToolTipPage(pageIdError, QStringLiteral("Error"),
                   withInsertControls({{0, ControlKind::group, QStringLiteral("Output PDF when ...")},
                                       {warningsCheck, ControlKind::check, QStringLiteral("Warnings but no errors")},
                                       {errorsCheck, ControlKind::check, QStringLiteral("Errors")},
                                       {errorEdit, ControlKind::edit, QStringLiteral("Error Text")},
                                       {warningEdit, ControlKind::edit, QStringLiteral("Warning Text")}})),
      record_(record) {}

void CPitstopErrorPage::onInit() {
  setChecked(warningsCheck, record_.outputWarning);
  setChecked(errorsCheck, record_.outputError);
  setText(errorEdit, record_.errorText);
  setText(warningEdit, record_.warningText);
  showInsertRule(*this, record_.errorInsert);
}

void CPitstopErrorPage::updateRules() { CAtPositionControls(*this).update(); }

bool CPitstopErrorPage::onKillActive() {
  // Comes before the other assignments for the same reason as on the Report page: a refused
  // position must leave the whole record as it was.
  storeInsertRule(*this, record_.errorInsert);
  record_.outputWarning = checked(warningsCheck);
  record_.outputError = checked(errorsCheck);
  record_.errorText = text(errorEdit).left(pitstopSettingsType::textLength);
  record_.warningText = text(warningEdit).left(pitstopSettingsType::textLength);
  return true;
}

// The base class has already made the copy when the members are initialised, so work() can hand
// both pages the record they refer to. If the host has no Pitstop resources, an empty object takes
// their place, and resources_ can be dereferenced without a null test.
CPitstopPage::CPitstopPage(actions::AConvert& action, ConvertEditors editors)
    : CConvertSheet(action, QStringLiteral("Pitstop Preflight"), pageIdPitstop,
                    {{setRadio, ControlKind::radio, QStringLiteral("Set")},
                     {editButton, ControlKind::button, QStringLiteral("Edit")},
                     {actionLists, ControlKind::list, QStringLiteral("Action Lists")},
                     {profileName, ControlKind::label, QStringLiteral("PDF Profile")},
                     {useRadio, ControlKind::radio, QStringLiteral("Use")},
                     {prefixesButton, ControlKind::button, QStringLiteral("Prefixes")}},
                    false, QStringLiteral("Pitstop")),
      editors_(editors),
      resources_(editors.host.pitstopResources ? editors.host.pitstopResources
                                               : std::make_shared<const PitstopResources>()),
      report_(work().typeSettings<pitstopSettingsType>()), error_(work().typeSettings<pitstopSettingsType>()) {
  addPage(report_);
  addPage(error_);
}

// Rebuilds the list and the label from the record, showing file titles in place of the stored
// names. It runs on opening and again after the settings dialog changed the record.
void CPitstopPage::fillProfileControls() {
  QStringList titles;
  const pitstopSettingsType& pitstop = work().typeSettings<pitstopSettingsType>();
  for (const QString& name : pitstop.actionListNames()) titles << pitstopFileTitle(name);
  control(actionLists).items = titles;
  setText(profileName, pitstopFileTitle(pitstop.profile));
}

void CPitstopPage::onInit() {
  // An action without a prefix list counts as "Set".
  const bool byPrefix = work().destinationPrefixes && work().destinationPrefixes->usePrefix;
  setChecked(useRadio, byPrefix);
  setChecked(setRadio, !byPrefix);
  fillProfileControls();
}

void CPitstopPage::updateRules() {
  const bool byPrefix = checked(useRadio);
  // The flag is stored on each update, not on leaving the page. The list can be null, hence the
  // test.
  if (work().destinationPrefixes) work().destinationPrefixes->usePrefix = byPrefix;
  setEnabled(editButton, !byPrefix);
  setEnabled(actionLists, !byPrefix);
  setEnabled(profileName, !byPrefix);
  setEnabled(prefixesButton, byPrefix);
}

namespace {

// The sheet's nested dialogs, which also know the installation's profiles
// (a prefix entry's target is chosen in the settings dialog).
class PitstopPrefixDialogs final : public SubDialogs {
 public:
  // Both arguments are kept as references and have to outlive this object; onCommand() creates it
  // on the stack for a single run.
  PitstopPrefixDialogs(SubDialogs& inner, const PitstopResources& resources) : inner_(inner), resources_(resources) {}
  int run(CToolTipDlg& dialog) override { return inner_.run(dialog); }
  int run(CToolTipSheetPage& sheet) override { return inner_.run(sheet); }
  Prompts& prompts() override { return inner_.prompts(); }
  FolderNode* chooseFolder(FolderNode* current, int mode) override { return inner_.chooseFolder(current, mode); }
  // The one call that is answered here; the others go to the wrapped dialogs.
  const PitstopResources* pitstopResources() override { return &resources_; }

 private:
  SubDialogs& inner_;
  const PitstopResources& resources_;
};

}  // namespace

void CPitstopPage::onCommand(int id) {
  if (id == prefixesButton) {
    // Has to come before the list dialog is built: destinationPrefixes is dereferenced there
    // without a null test, so a list must exist by then.
    work().matchPrefixListToType();
    PitstopPrefixDialogs dialogs(editors_.dialogs, *resources_);
    CPrefixListDlg list(work(), *work().destinationPrefixes, nullptr, false, dialogs);
    dialogs.run(list);
    return;
  }
  if (id != editButton) return;
  // The dialog edits the record in the sheet's copy, the one the Report and Error pages refer to.
  // Unless it ends with IDOK, the controls of this page are not refilled.
  CPitstopSettingsDlg dialog(work().typeSettings<pitstopSettingsType>(), *resources_, editors_.dialogs);
  if (editors_.dialogs.run(dialog) != IDOK) return;
  fillProfileControls();
  requestPush();
}

}  // namespace dialogs
