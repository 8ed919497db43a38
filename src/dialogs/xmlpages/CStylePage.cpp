/*
 * Lets the user choose how an AXMLQuorvane action styles its XML: not at all, with an internal
 * style sheet picked from a list, or with an external XSL file. onInit reads the list of internal
 * sheets from the projects file, and the select dialog and its label then work from that copy.
 * updateRules turns the checked radio into styleSheetType and enables the controls that fit it. A
 * chosen sheet or file goes into the action at once, while the ignore-empty box is stored in
 * onKillActive.
 */
#include "actions/quorvane/AXMLQuorvane.h"
#include "app/CWException.h"
#include "dialogs/actionpages/ActionSheetHost.h"
#include "dialogs/forms/DialogForm.h"
#include "dialogs/presenters/Prompts.h"
#include "dialogs/xmlpages/XmlActionPages.h"
#include "model/flow/FlowModel.h"

namespace dialogs {

CStylePage::CStylePage(CActionPage& sheet)
    : CToolTipPage(pageIdStyle, QStringLiteral("Style"),
                   {{0, ControlKind::group, QStringLiteral("XSL Settings")},
                    {noSheetRadio, ControlKind::radio, QStringLiteral("No style sheet")},
                    {internalRadio, ControlKind::radio, QStringLiteral("Internal style sheet")},
                    {selectButton, ControlKind::button, QStringLiteral("Select Styling")},
                    {internalName, ControlKind::label, {}},
                    {externalRadio, ControlKind::radio, QStringLiteral("External XSL file")},
                    {fileName, ControlKind::label, {}, Place::row, Width::path},
                    {browseButton, ControlKind::button, QStringLiteral("Browse XSL file")},
                    {testButton, ControlKind::button, QStringLiteral("Test")},
                    {ignoreEmptyCheck, ControlKind::check, QStringLiteral("Ignore empty output from XSL processor")}}),
      sheet_(sheet), action_(static_cast<actions::AXMLQuorvane&>(sheet.work())) {}

void CStylePage::onInit() {
  // A stored type outside 0 to 2 is pulled to the nearest end: 7 becomes 2, checks externalRadio
  // and is stored as 2 by updateRules. The three radio ids must stay consecutive, since the type
  // is their offset from noSheetRadio.
  const int type = std::clamp(action_.styleSheetType, 0, 2);
  for (int radio = noSheetRadio; radio <= externalRadio; ++radio) setChecked(radio, radio == noSheetRadio + type);
  setChecked(ignoreEmptyCheck, action_.options[actions::AXMLQuorvane::ignoreEmptyXslOutput]);
  // The file name is shown whatever the type is. updateRules changes only the type, so switching
  // to another radio and back does not lose the file.
  setText(fileName, action_.styleSheetFile);
  try {
    sheets_ = readImportXsl(sheet_.host().projectsFile);
    const auto found = std::find_if(sheets_.begin(), sheets_.end(), [&](const ImportXsl& s) { return s.id == action_.styleId; });
    if (found != sheets_.end()) {
      setText(internalName, found->name);
    } else if (action_.styleId != 0) {
      // A nonzero id that the list lacks is reported in the label but kept in the action; with id
      // 0 the label is left as it is.
      setText(internalName, QStringLiteral("Old XSL Style sheet not valid"));
    }
  } catch (const CWException& failed) {
    sheet_.host().prompts.message(failed.message());
    // Without a list there is nothing to select from, so the button goes. The other choices still
    // work because updateRules runs after the catch.
    setShown(selectButton, false);
  }
  updateRules();
}

void CStylePage::updateRules() {
  for (int radio = noSheetRadio; radio <= externalRadio; ++radio) {
    // With no radio checked, the type stays as it was.
    if (checked(radio)) action_.styleSheetType = radio - noSheetRadio;
  }
  const int type = action_.styleSheetType;
  setEnabled(selectButton, type == 1);
  setEnabled(internalName, type == 1);
  setEnabled(browseButton, type == 2);
  setEnabled(fileName, type == 2);
  setEnabled(testButton, type != 0);
  setEnabled(ignoreEmptyCheck, type != 0);
}

void CStylePage::onCommand(int id) {
  ActionSheetHost& host = sheet_.host();
  if (id == selectButton) {
    CSelectStylesheetDlg dialog(sheets_, action_.styleId);
    // Any result but IDOK leaves styleId and the label alone.
    if (runDialog(dialog, host.runner, host.prompts, host.parent) != IDOK) return;
    action_.styleId = dialog.chosenId();
    for (const ImportXsl& s : sheets_) {
      if (s.id == action_.styleId) setText(internalName, s.name);
    }
    requestPush();
  } else if (id == browseButton) {
    const std::optional<QString> chosen =
        host.prompts.chooseFile(QStringLiteral("Browse XSL file"), QStringLiteral("XML Style Sheet (*.xsl)"), false);
    // A cancelled or empty choice keeps the former file.
    if (!chosen || chosen->isEmpty()) return;
    action_.styleSheetFile = *chosen;
    setText(fileName, *chosen);
    requestPush();
  } else if (id == testButton) {
    CTestStylesheetDlg dialog(action_, &host.model.schemas, host.runner, host.prompts, host.parent);
    runDialog(dialog, host.runner, host.prompts, host.parent);
  }
}

bool CStylePage::onKillActive() {
  action_.options[actions::AXMLQuorvane::ignoreEmptyXslOutput] = checked(ignoreEmptyCheck);
  return true;
}

QString CStylePage::getToolTipText(int controlId) const {
  switch (controlId) {
    case noSheetRadio:
      return QStringLiteral("Do not apply any style sheet");
    case internalRadio:
      return QStringLiteral("Apply internal style sheet");
    case externalRadio:
      return QStringLiteral("Apply external style sheet");
    case testButton:
      return QStringLiteral("Test style sheet on your own XML file");
    case browseButton:
      return QStringLiteral("Browse for external style sheet (XSL file)");
    case selectButton:
      return QStringLiteral("Select internal style sheet");
    default:
      return CToolTipPage::getToolTipText(controlId);
  }
}

}  // namespace dialogs
