// The dialogs of the types that hand the file to another program or to a
// script: Distiller, External program, Create XML and Execute Script.
#include "actions/CommandWords.h"
#include "app/CWException.h"
#include "dialogs/actionpages/ActionSheetHost.h"
#include "dialogs/convert/ConvertDialogs.h"
#include "dialogs/forms/SubDialogs.h"
#include "dialogs/prefixes/CPrefixListDlg.h"
#include "dialogs/presenters/Prompts.h"

#include <QFileInfo>

namespace dialogs {

CDistillerDlg::CDistillerDlg(actions::AConvert& action, ConvertEditors editors)
    : CConvertSettingsDlg(action, dialogIdDistiller, false, QStringLiteral("Distiller control properties"),
                          {{oneProfileRadio, ControlKind::radio, QStringLiteral("Profile")},
                           {profileCombo, ControlKind::combo, {}},
                           {prefixRadio, ControlKind::radio, QStringLiteral("Profile by prefix")},
                           {prefixesButton, ControlKind::button, QStringLiteral("Prefixes")},
                           {logCheck, ControlKind::check, QStringLiteral("Always write log file")}}),
      editors_(editors) {
  // The profile names are fetched once. The combo, the search in onInit() and the index lookup in
  // store() all use this one list, so an index keeps its meaning while the dialog is open.
  if (editors_.host.distillerProfiles) profiles_ = editors_.host.distillerProfiles();
}

// A missing prefix list counts as not using prefixes.
bool CDistillerDlg::usesPrefixList() const {
  return work().destinationPrefixes && work().destinationPrefixes->usePrefix;
}

// Looks for the stored profile by name, ignoring case, and takes the first match: with "Press" and
// "Screen", a stored "screen" selects index 1. Without a match, an empty stored name selects the
// first profile, while an unknown name leaves the combo at -1 and is reported. The report is left
// out when prefixes choose the profile, as the single profile is then not in use.
void CDistillerDlg::onInit() {
  control(profileCombo).items = profiles_;
  const QString& stored = work().filePath;
  int chosen = -1;
  for (int i = 0; i < profiles_.size() && chosen < 0; ++i) {
    if (profiles_[i].compare(stored, Qt::CaseInsensitive) == 0) chosen = i;
  }
  if (chosen < 0) {
    if (profiles_.isEmpty()) {
      editors_.dialogs.prompts().message(QStringLiteral("No distiller profiles found"));
    } else if (stored.isEmpty()) {
      chosen = 0;
    } else if (!usesPrefixList()) {
      editors_.dialogs.prompts().message(QStringLiteral("Profile not found %1").arg(stored));
    }
  }
  control(profileCombo).current = chosen;
  setChecked(prefixRadio, usesPrefixList());
  setChecked(oneProfileRadio, !usesPrefixList());
  setChecked(logCheck, work().saveWarningLog);
}

void CDistillerDlg::updateRules() {
  const bool byPrefix = checked(prefixRadio);
  // The choice goes into the prefix list as soon as the radios change; store() does not repeat it.
  // Without a list there is no flag to set.
  if (work().destinationPrefixes) work().destinationPrefixes->usePrefix = byPrefix;
  setEnabled(prefixesButton, byPrefix);
  setEnabled(profileCombo, !byPrefix);
}

void CDistillerDlg::onCommand(int id) {
  // The list is dereferenced below, so the button does nothing while the action has none.
  if (id != prefixesButton || !work().destinationPrefixes) return;
  CPrefixListDlg list(work(), *work().destinationPrefixes, &profiles_, false,
                      editors_.dialogs);
  editors_.dialogs.run(list);
}

void CDistillerDlg::store() {
  // With nothing selected the stored name is kept, so confirming the dialog does not erase a
  // profile that is missing from the list. After a match that differed only in case, the list's
  // spelling replaces the stored one.
  if (control(profileCombo).current >= 0) work().filePath = profiles_.value(control(profileCombo).current);
  work().saveWarningLog = checked(logCheck);
}

CExternalProgramDlg::CExternalProgramDlg(actions::AConvert& action, ConvertEditors editors)
    : CConvertSettingsDlg(action, dialogIdProgram, false, QStringLiteral("External Program properties"),
                          {{0, ControlKind::group, QStringLiteral("Program")},
                           {programEdit, ControlKind::label, {}, Place::row, Width::path},
                           {browseButton, ControlKind::button, QStringLiteral("Browse")},
                           {commandEdit, ControlKind::edit, QStringLiteral("Commandline")},
                           {extensionEdit, ControlKind::edit, QStringLiteral("New Extension")}}),
      editors_(editors) {}

void CExternalProgramDlg::onInit() {
  setText(programEdit, work().filePath);
  setText(commandEdit, work().commandLine);
  setText(extensionEdit, work().newExtension.left(maxExtensionLength));
}

// Browse changes only the label. Unlike the style sheet in the Create XML dialog, the program
// reaches work() in store(), once it has been checked there.
void CExternalProgramDlg::onCommand(int id) {
  if (id != browseButton) return;
  const auto path = editors_.dialogs.prompts().chooseFile(QStringLiteral("Program"), QStringLiteral("All (*)"), false);
  if (!path) return;
  setText(programEdit, *path);
  requestPush();
}

QString CExternalProgramDlg::getToolTipText(int controlId) const {
  if (controlId == commandEdit) {
    return QStringLiteral("Substitute $$in for input filename and $$out for output filename.\n eg. '$$in -o $$out' ");
  }
  if (controlId == extensionEdit) {
    return QStringLiteral(
        "Filename extension of output file. If empty output file will have same extesion as input file.");
  }
  return {};
}

// The program is checked before anything is written, so a refusal leaves the action unchanged.
// isFile() turns down a missing path as well as a folder.
void CExternalProgramDlg::store() {
  const QString program = text(programEdit);
  if (program.isEmpty() || !QFileInfo(program).isFile()) throwW("Please select an external program");
  work().filePath = program;
  // The line is cut to its limit first and the arguments are split from the stored result, so the
  // two always describe the same text. Whoever changes one has to renew the other.
  work().commandLine = text(commandEdit).left(maxCommandLength);
  work().commandArguments = actions::splitCommandLine(work().commandLine);
  work().newExtension = text(extensionEdit).left(maxExtensionLength);
}

CCreateXmlDlg::CCreateXmlDlg(actions::AConvert& action, ConvertEditors editors)
    : CConvertSettingsDlg(action, dialogIdCreateXml, false, QStringLiteral("Create XML properties"),
                          {{typeCombo, ControlKind::combo, QStringLiteral("Type")},
                           {textEdit, ControlKind::edit, QStringLiteral("Text")},
                           {0, ControlKind::group, QStringLiteral("Style")},
                           {stylingCheck, ControlKind::check, QStringLiteral("Enable")},
                           {styleName, ControlKind::label, {}, Place::row, Width::path},
                           {browseButton, ControlKind::button, QStringLiteral("Browse XSL file")}}),
      editors_(editors) {}

// The hint for an empty path exists only in the label; store() does not read it back, so it cannot
// be taken for a file name.
void CCreateXmlDlg::showStyleSheet() {
  setText(styleName, work().filePath.isEmpty() ? QStringLiteral("(Click browse to select XSL style sheet file)")
                                               : work().filePath);
}

void CCreateXmlDlg::onInit() {
  // The entry index is the stored type: 0 is "Fix XML", 1 is "Split XML". updateRules() relies on
  // the same numbers.
  fillCombo(typeCombo, {QStringLiteral("Fix XML"), QStringLiteral("Split XML")},
            work().typeSettings<actions::CreateXmlSettings>().type);
  setText(textEdit, work().commandLine);
  setChecked(stylingCheck, work().typeSettings<actions::CreateXmlSettings>().enableStyling);
  showStyleSheet();
}

// The text belongs to "Split XML", index 1, and is disabled for the other type.
void CCreateXmlDlg::updateRules() { setEnabled(textEdit, control(typeCombo).current == 1); }

// The style sheet is written to work() at once, and showStyleSheet() then reads it from there.
// When no file is chosen, the earlier one stays.
void CCreateXmlDlg::onCommand(int id) {
  if (id != browseButton) return;
  const auto path = editors_.dialogs.prompts().chooseFile(QStringLiteral("Browse XSL file"),
                                                          QStringLiteral("XLS Style Sheet (*.xsl)"), false);
  if (!path) return;
  work().filePath = *path;
  showStyleSheet();
  requestPush();
}

void CCreateXmlDlg::store() {
  work().typeSettings<actions::CreateXmlSettings>().type = control(typeCombo).current;
  // The text is stored for both types, even while its field is disabled, so switching to "Fix XML"
  // does not lose it. As for the external program, the arguments are split from the shortened
  // text.
  work().commandLine = text(textEdit).left(maxTextLength);
  work().commandArguments = actions::splitCommandLine(work().commandLine);
  work().typeSettings<actions::CreateXmlSettings>().enableStyling = checked(stylingCheck);
}

CExecuteScriptDlg::CExecuteScriptDlg(actions::AConvert& action, ConvertEditors editors)
    : CConvertSettingsDlg(action, dialogIdScript, true, QStringLiteral("Execute script"),
                          {{scriptEdit, ControlKind::multiLine, QStringLiteral("Script")},
                           {typeCombo, ControlKind::combo, QStringLiteral("Type")}}),
      editors_(editors) {}

void CExecuteScriptDlg::onInit() {
  setText(scriptEdit, work().typeSettings<actions::ScriptSettings>().text);
  // The entry index is stored as the script type, so the three languages must keep their order: 0
  // is VB Script, 1 is JScript and 2 is Java Script.
  fillCombo(typeCombo, {QStringLiteral("VB Script"), QStringLiteral("JScript (MS)"), QStringLiteral("Java Script")},
            work().typeSettings<actions::ScriptSettings>().type);
}

// A script that is too long is not refused: the user gets a message, and the first maxScriptLength
// characters are stored. A script of exactly that length passes unchanged. QString counts UTF-16
// units, so a character outside the basic plane takes two of them.
void CExecuteScriptDlg::store() {
  QString script = text(scriptEdit);
  if (script.size() > maxScriptLength) {
    editors_.dialogs.prompts().message(QStringLiteral("Script too long has been truncated"));
    script.truncate(maxScriptLength);
  }
  work().typeSettings<actions::ScriptSettings>().text = script;
  work().typeSettings<actions::ScriptSettings>().type = control(typeCombo).current;
}

}  // namespace dialogs
