/*
 * Edits an element's tooltip and display text in a sheet that may carry one extra page. The
 * element's type decides, in the constructor, which string counts as display text, how long it may
 * be and which extra page is added. The pages hold references and pointers into the element and
 * write to it in onOK(), so the element has to outlive the sheet. describeElement() builds and
 * runs the sheet and turns its ending into a changed or unchanged answer, with a special case for
 * a cancel after the element's icon file was deleted.
 */
#include "dialogs/description/CDescriptionPage.h"

#include "dialogs/actionpages/ActionSheetHost.h"
#include "dialogs/description/CUserIconsPage.h"
#include "dialogs/description/UserIconFolder.h"
#include "dialogs/forms/DialogForm.h"
#include "dialogs/forms/SheetForm.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FolderNode.h"

namespace dialogs {

namespace {

// These limits are applied with QString::left(), which counts UTF-16 units and shortens longer
// input without a message.
constexpr int maxNameLength = 500;
constexpr int maxActionNameLength = 100;
constexpr int webLinkTextLength = 100;
constexpr int webLinkAddressLength = 500;

}  // namespace

CDescriptionPage::CDescriptionPage(FlowNode& element, const UserIconFolder& icons, Prompts& prompts,
                                   const std::function<int(CToolTipDlg&)>& runDialog)
    : CToolTipSheetPage(QStringLiteral("Description"), pageIdDescription,
                        {{0, ControlKind::group, QStringLiteral("Tooltips (Balloon style)")},
                         {descriptionEdit, ControlKind::multiLine, {}},
                         {0, ControlKind::group, QStringLiteral("Display Text")},
                         {displayTextEdit, ControlKind::edit, {}}}),
      element_(element) {
  // The casts below rely on the type tag alone: a node tagged as a flow must be a FlowGroup, and
  // one tagged as a folder a FolderNode.
  switch (element.type) {
    case nodeTypeFlow:
      displayText_ = &element.name;
      displayLength_ = maxNameLength;
      extra_ = std::make_unique<CWebLinkPage>(static_cast<FlowGroup&>(element));
      break;
    case nodeTypeFolder:
      // A folder shows its settings' description here, not its name.
      displayText_ = &static_cast<FolderNode&>(element).settings.description;
      displayLength_ = maxNameLength;
      extra_ = std::make_unique<CUserIconsPage>(element, icons, prompts, runDialog);
      break;
    case nodeTypeTemplate:
      // A template leaves displayText_ null and has no extra page; onInit() then shows an empty,
      // disabled field and onOK() skips it.
      break;
    case nodeTypeAction:
      displayText_ = &element.name;
      displayLength_ = maxActionNameLength;
      extra_ = std::make_unique<CUserIconsPage>(element, icons, prompts, runDialog);
      break;
    case nodeTypeVirtualAction:
      displayText_ = &element.name;
      displayLength_ = maxNameLength;
      extra_ = std::make_unique<CUserIconsPage>(element, icons, prompts, runDialog);
      break;
    default:
      displayText_ = &element.name;
      displayLength_ = maxNameLength;
  }
  if (extra_) addPage(*extra_);
  setFocusControl(descriptionEdit);
}

CDescriptionPage::~CDescriptionPage() = default;

void CDescriptionPage::onInit() {
  setText(descriptionEdit, element_.itemdescription);
  setText(displayTextEdit, displayText_ ? *displayText_ : QString());
  setEnabled(displayTextEdit, displayText_ != nullptr);
}

void CDescriptionPage::onOK() {
  element_.itemdescription = text(descriptionEdit).left(maxDescriptionLength);
  if (displayText_) *displayText_ = text(displayTextEdit).left(displayLength_);
}

// The cast gives null for a Web link page and for no extra page, so cancelling stays possible
// there; it is ruled out once the icons page reports the own icon as deleted.
bool CDescriptionPage::cancelAllowed() const {
  const auto* icons = dynamic_cast<const CUserIconsPage*>(extra_.get());
  return !icons || !icons->ownIconDeleted();
}

CWebLinkPage::CWebLinkPage(FlowGroup& flow)
    : CToolTipPage(pageIdWebLink, QStringLiteral("Web link"),
                   {{textEdit, ControlKind::edit, QStringLiteral("Display Text")},
                    {urlEdit, ControlKind::edit, QStringLiteral("URL (include http://)")}}),
      flow_(flow) {}

void CWebLinkPage::onInit() {
  setText(textEdit, flow_.linkname);
  setText(urlEdit, flow_.link);
}

void CWebLinkPage::onOK() {
  flow_.linkname = text(textEdit).left(webLinkTextLength);
  flow_.link = text(urlEdit).left(webLinkAddressLength);
}

bool describeElement(FlowNode& element, ActionSheetHost& host, int startPage) {
  const UserIconFolder icons(host.userIconsFolder);
  // The sheet keeps the runner for nested windows, such as the wait window of Add; capturing host
  // by reference works because the sheet ends within this call.
  CDescriptionPage sheet(element, icons, host.prompts, [&host](CToolTipDlg& dialog) {
    return runDialog(dialog, host.runner, host.prompts, host.parent);
  });
  sheet.setStartPage(startPage);
  if (runSheet(sheet, host.runner, host.prompts, host.parent) == IDOK) return true;
  if (sheet.cancelAllowed()) return false;
  // The file behind iconpath no longer exists, so the path is dropped and the element is reported
  // as changed although the sheet was cancelled.
  element.iconpath.clear();
  return true;
}

}  // namespace dialogs
