/*
 * Edits the rule an action follows when the target file exists, and the version string that goes
 * with the renaming rules. onInit turns the stored rule into a radio position, updateRules follows
 * the choice, and onKillActive turns the position back into a rule in the work copy. The radio ids
 * run without gaps and their order is the numeric setting, so an id minus firstRadio is the number
 * that gets converted.
 */
#include "actions/ActionNode.h"
#include "dialogs/actionpages/CommonPages.h"

namespace dialogs {

namespace {

// Zero-based radio positions: 1371 + 4 is the radio that renames the existing file, 1371 + 5 the
// one that renames the new file.
constexpr int versionedExisting = 4, versionedNew = 5;

}  // namespace

COverwritePage::COverwritePage(actions::ActionNode& work)
    : CToolTipPage(pageIdOverwrite, QStringLiteral("Overwrite"),
                   {{0, ControlKind::group, QStringLiteral("Overwrite existing file")},
                    {1371, ControlKind::radio, QStringLiteral("No")},
                    {1372, ControlKind::radio, QStringLiteral("Always")},
                    {1373, ControlKind::radio, QStringLiteral("Only older")},
                    {1374, ControlKind::radio, QStringLiteral("Backup existing file")},
                    {1375, ControlKind::radio, QStringLiteral("Rename existing file (with version number)")},
                    {1376, ControlKind::radio, QStringLiteral("Rename new file (with version number)")},
                    {0, ControlKind::group, QStringLiteral("Version String")},
                    {versionEdit, ControlKind::edit, {}}}),
      work_(work) {}

int COverwritePage::chosen() const {
  for (int radio = firstRadio; radio <= lastRadio; ++radio) {
    if (checked(radio)) return radio - firstRadio;
  }
  // With no radio checked the page reads as the plain overwrite mode, so the callers still get a
  // setting they can convert.
  return overwriteSettingOf(OverwriteMode::overwrite);
}

void COverwritePage::onInit() {
  const int mode = overwriteSettingOf(work_.overwriteRule);
  for (int radio = firstRadio; radio <= lastRadio; ++radio) setChecked(radio, radio == firstRadio + mode);
  setText(versionEdit, work_.versionSuffix);
  updateRules();
}

void COverwritePage::updateRules() {
  const int mode = chosen();
  // The two renaming rules use the version string; the field is disabled for the other four.
  setEnabled(versionEdit, mode == versionedExisting || mode == versionedNew);
}

bool COverwritePage::onKillActive() {
  work_.overwriteRule = overwriteModeFromSetting(chosen());
  // Cut to maxVersionLength characters, and stored even when the chosen rule leaves the field
  // disabled.
  work_.versionSuffix = text(versionEdit).left(maxVersionLength);
  return true;
}

QString COverwritePage::getToolTipText(int controlId) const {
  switch (controlId) {
    case 1371:
      return QStringLiteral("If a file with the same name is in the target folder the file being processed is moved to fail");
    case 1372:
      return QStringLiteral("Existing file with same name is always deleted");
    case 1373:
      return QStringLiteral("Existing file with same name is deleted if it is older than the file being processed");
    case 1374:
      return QStringLiteral("Existing file is moved to backupfolder (Vandrel creates a subfolder called %1 in the target "
                            "folder where existing file is moved to)")
          .arg(QStringLiteral(".VandrelBackup"));
    case 1375:
      return QStringLiteral("Rename existing file by inserting version string ");
    case 1376:
      return QStringLiteral("Rename new file by inserting version string ");
    default:
      return CToolTipPage::getToolTipText(controlId);
  }
}

}  // namespace dialogs
