// "Template properties" (211): the sheet that edits a filename template on
// a working copy. Its own tab ("General") holds the name, the search
// pattern, its kind and the icon; the pages "Project and Item code" and
// "Project Group" follow (simple mode drops the second while the copy
// extracts no project group). Only OK changes the model: the edited
// template takes the copy (and the template nodes of the current flow its
// name), or the copy joins the template list; then the settings are saved.
#pragma once

#include "dialogs/presenters/CToolTipSheetPage.h"
#include "dialogs/templates/CProjectGroupPage.h"
#include "dialogs/templates/CProjectItemCodePage.h"
#include "model/flow/FilenameTemplate.h"

class FolderNode;
class templateType;

namespace dialogs {

struct TemplateDialogContext;

class CTemplatePropertiesPage final : public CToolTipSheetPage {
 public:
  static constexpr int pageIdTemplateProperties = 211;
  static constexpr int nameEdit = 1071, patternEdit = 1168, wildcardRadio = 1371, regexRadio = 1372,
                       defaultIcon = 1356, customIcon = 1357, iconCombo = 1190, testButton = 1005;
  static constexpr int firstIcon = 27, lastIcon = 50;

  // `edited`: the filename template to edit, none for a new one; `node`:
  // the template node the test runs with, none to build one.
  CTemplatePropertiesPage(TemplateDialogContext& context, FolderNode* folder, templateType* node,
                          filenameTemplateType* edited);

  void onInit() override;
  bool onKillActive() override;
  void onOK() override;
  void onCommand(int id) override;
  QString getToolTipText(int controlId) const override;
  const controls::CPngImageList* pictures(int comboId) const override;

  // The working copy (tests look at what the pages stored).
  const filenameTemplateType& workingCopy() const { return copy_; }
  // After OK: the edited or the new filename template.
  filenameTemplateType* result() const { return result_; }

 private:
  TemplateDialogContext& context_;
  FolderNode* folder_;
  templateType* node_;
  filenameTemplateType* edited_;
  filenameTemplateType* result_ = nullptr;
  filenameTemplateType copy_;
  CProjectItemCodePage itemPage_;
  CProjectGroupPage groupPage_;
};

}  // namespace dialogs
