// "Template order" (448): the order in which a folder offers a file to its
// templates, edited on a copy; Test names the first template a name would
// match in that order. OK gives the folder the new order (saved with the
// next save of the settings).
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"

#include <vector>

class FolderNode;
class templateType;

namespace dialogs {

struct TemplateDialogContext;

class CTemplateOrderDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdTemplateOrder = 448;
  static constexpr int templateList = 1027, editButton = 32841, upButton = 32843, downButton = 32844,
                       testInput = 1176, testOutput = 1177, testButton = 1005;

  CTemplateOrderDlg(TemplateDialogContext& context, FolderNode& folder);

  void onInit() override;
  void onOK() override;
  void onCommand(int id) override;
  // A row's menu (249 without Delete): Edit, Move Up, Move Down.
  RowMenuItems rowMenu(int listId) const override;
  QString getToolTipText(int controlId) const override;
  // A dropped file's name, without its folder, becomes the test input.
  bool acceptsDroppedFiles() const override { return true; }
  void onDropFiles(const QStringList& paths) override;

  const std::vector<templateType*>& order() const { return order_; }

 private:
  void fillRows();

  TemplateDialogContext& context_;
  FolderNode& folder_;
  std::vector<templateType*> order_;
};

}  // namespace dialogs
