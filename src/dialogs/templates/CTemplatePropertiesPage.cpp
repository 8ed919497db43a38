/*
 * Edits a filename template on a private copy shared by this page and its two sub-pages, and hands
 * the result to the model on OK. The constructor fills copy_, each page's onKillActive stores its
 * controls there, and onOK copies the whole to the edited definition or to a new one. The pages
 * must therefore have stored their fields before onOK runs. Test uses the same copy, so a pattern
 * can be tried without touching the model.
 */
#include "dialogs/templates/CTemplatePropertiesPage.h"

#include "app/CWException.h"
#include "dialogs/forms/SubDialogs.h"
#include "dialogs/presenters/Prompts.h"
#include "dialogs/templates/CTemplateTestDlg.h"
#include "dialogs/templates/TemplateDialogContext.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/NameRules.h"
#include "model/flow/TemplateNode.h"

namespace dialogs {

CTemplatePropertiesPage::CTemplatePropertiesPage(TemplateDialogContext& context, FolderNode* folder,
                                                 templateType* node, filenameTemplateType* edited)
    : CToolTipSheetPage(QStringLiteral("Template properties"), pageIdTemplateProperties,
                        {{nameEdit, ControlKind::edit, QStringLiteral("Name")},
                         {patternEdit, ControlKind::edit, QStringLiteral("Search pattern")},
                         {0, ControlKind::group, QStringLiteral("Search")},
                         {wildcardRadio, ControlKind::radio, QStringLiteral("Wildcard search")},
                         {regexRadio, ControlKind::radio, QStringLiteral("Regular expression")},
                         {0, ControlKind::group, QStringLiteral("Icon")},
                         {defaultIcon, ControlKind::radio, QStringLiteral("Default")},
                         {customIcon, ControlKind::radio, QStringLiteral("Custom")},
                         {iconCombo, ControlKind::iconCombo, {}},
                         {testButton, ControlKind::button, QStringLiteral("Test")}}),
      context_(context), folder_(folder), node_(node), edited_(edited), itemPage_(copy_), groupPage_(copy_, context) {
  // The copy must be filled before the next lines, since pgcheck decides about the group page.
  // Without an edited definition, copy_ keeps its initial settings.
  if (edited_) copy_.copyFrom(*edited_);
  addPage(itemPage_);
  // Simple mode leaves the group page out unless the template already extracts a project group, so
  // that such a setting stays visible.
  if (!context_.simpleMode || copy_.settings.pgcheck) addPage(groupPage_);
}

void CTemplatePropertiesPage::onInit() {
  const FilenameTemplateSettings& s = copy_.settings;
  ControlState& icons = control(iconCombo);
  icons.items.clear();
  for (int icon = firstIcon; icon <= lastIcon; ++icon) icons.items << QString::number(icon);
  // Rows count from 0 and icon numbers from firstIcon, so an iconIndex equal to firstIcon is row
  // 0. A default icon or a number outside the range also selects row 0. onKillActive adds
  // firstIcon back.
  icons.current = s.customIcon && s.iconIndex >= firstIcon && s.iconIndex <= lastIcon ? s.iconIndex - firstIcon : 0;
  setText(patternEdit, s.extension);
  setText(nameEdit, s.name);
  setChecked(wildcardRadio, !s.regularexpression);
  setChecked(regexRadio, s.regularexpression);
  setChecked(defaultIcon, !s.customIcon);
  setChecked(customIcon, s.customIcon);
}

bool CTemplatePropertiesPage::onKillActive() {
  const QString pattern = text(patternEdit);
  const bool regex = checked(regexRadio);
  // A wildcard pattern needs both a dot and a star unless it is a lone star: *.pdf passes, *pdf
  // fails on the dot and scan.pdf on the star. Regular expressions skip these tests.
  if (!regex && pattern != QLatin1String("*")) {
    if (!pattern.contains(u'.')) throwW("Extension must contain a '.' unless search pattern is '*'");
    if (!pattern.contains(u'*')) throwW("Extension must contain a '*'");
  }
  FilenameTemplateSettings& s = copy_.settings;
  s.extension = pattern;
  s.regularexpression = regex;
  // The check reads the pattern and its kind from the settings, so both are assigned first. A
  // fault ends the method with the old name and icon still in the copy.
  if (const QString fault = templatePatternFault(s); !fault.isEmpty()) throwCode(patternEdit, "%s", fault);
  // Names are cut to 499 characters without a message.
  s.name = text(nameEdit).left(499);
  s.customIcon = checked(customIcon);
  s.iconIndex = control(iconCombo).current + firstIcon;
  return true;
}

const controls::CPngImageList* CTemplatePropertiesPage::pictures(int comboId) const {
  return comboId == iconCombo ? context_.icons : nullptr;
}

void CTemplatePropertiesPage::onCommand(int id) {
  if (id != testButton) return;
  // A button's refusal is a message box; the sheet stays as it is.
  try {
    // Called directly to bring the current controls into copy_ before compiling; its exceptions
    // end up in the same message box as a failed compile.
    onKillActive();
    if (!copy_.compile()) throwW("Error parsing regular expression");
  } catch (const CWException& refused) {
    context_.dialogs.prompts().message(refused.message());
    return;
  }
  // Without a folder, the button does no more than check the pattern.
  if (!folder_) return;
  CTemplateTestDlg test(*folder_, copy_, nullptr, context_.testFileName);
  context_.dialogs.run(test);
}

void CTemplatePropertiesPage::onOK() {
  FlowModel& model = context_.model;
  {
    std::lock_guard lock(model.filenameTemplatesLock);
    if (edited_) {
      // The definition is overwritten in place, so template nodes pointing to it remain valid.
      edited_->copyFrom(copy_);
      result_ = edited_;
    } else {
      auto created = std::make_unique<filenameTemplateType>();
      created->copyFrom(copy_);
      result_ = &model.appendFilenameTemplate(std::move(created));
    }
    // Compiling inside the locked block keeps others who take this lock from seeing the new
    // settings before the compile has run.
    result_->compile();
  }
  // Every template node of the current flow that uses it shows its new name.
  if (edited_ && model.currentFlow) {
    for (FlowNode* child : model.currentFlow->children()) {
      // Templates sit two levels down, below the folders of the flow, so other children are
      // skipped. A new definition has no nodes yet, which is why the walk is limited to edited
      // ones.
      if (child->type != nodeTypeFolder) continue;
      for (FlowNode* t : child->children()) {
        auto* node = dynamic_cast<templateType*>(t);
        if (node && node->filenameTemplate == edited_) node->name = edited_->settings.name;
      }
    }
  }
  if (context_.saveSettings) context_.saveSettings();
}

QString CTemplatePropertiesPage::getToolTipText(int controlId) const {
  switch (controlId) {
    case testButton: return QStringLiteral("Test filename template on a filename");
    case nameEdit: return QStringLiteral("Name of template");
    case patternEdit: return QStringLiteral("Search pattern");
    default: return CToolTipSheetPage::getToolTipText(controlId);
  }
}

}  // namespace dialogs
