// "Select filename template" (146): the global filename template list, with
// New, Edit, Copy and Delete; OK puts the chosen one under the folder (a new
// template node placed by the window) or gives it to the template node being
// edited. Copy and Delete change the list at once, as the operator sees it.
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"

#include <functional>
#include <vector>

class FolderNode;
class filenameTemplateType;
class templateType;

namespace dialogs {

struct TemplateDialogContext;

class CSelectTemplateDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdSelectTemplate = 146;
  static constexpr int templateList = 1027, deleteButton = 1074, editButton = 1097, newButton = 1026, copyButton = 1028;

  // Places a new template node of the definition under the folder; null
  // when refused (the window has said why).
  using AddTemplate = std::function<templateType*(FolderNode&, filenameTemplateType&)>;

  // `node`: the template node whose filename template is changed, none for
  // a new template node.
  CSelectTemplateDlg(TemplateDialogContext& context, FolderNode& folder, templateType* node, AddTemplate addTemplate);

  void onInit() override;
  void onOK() override;
  void onCommand(int id) override;

  // After OK: the template node that uses the chosen filename template.
  templateType* result() const { return result_; }

 private:
  void fillList(const filenameTemplateType* selected);
  filenameTemplateType* selection() const;
  bool inUse(const filenameTemplateType& definition) const;
  void deleteSelection();

  TemplateDialogContext& context_;
  FolderNode& folder_;
  templateType* node_;
  AddTemplate addTemplate_;
  templateType* result_ = nullptr;
  std::vector<filenameTemplateType*> shown_;
};

}  // namespace dialogs
