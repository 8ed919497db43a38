// The error list (217): the configuration check's lines, each with the flow
// element it names. Selecting a line shows that element; "Create Folders"
// (shown while folders are missing) makes them, "Check Again" asks for a
// new check, "Exit without saving" ends the program without saving after a
// question. Modeless: the window keeps one and replaces it at each check.
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"

#include <functional>

class FlowNode;

namespace dialogs {

class Prompts;

struct ErrorLine {
  QString text;
  FlowNode* node = nullptr;  // none: a line of the whole configuration
};

class CErrorListDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdErrors = 217;
  static constexpr int errorList = 1027;
  static constexpr int createFoldersButton = 1;
  static constexpr int checkAgainButton = 1074;
  static constexpr int exitWithoutSavingButton = 1395;

  // What the buttons and a selected line ask of the window. The window
  // checks that an element is still in the flow tree before it shows it.
  struct Requests {
    std::function<void(FlowNode*)> showNode;
    std::function<void()> checkAgain;
    std::function<void()> exitWithoutSaving;
  };

  CErrorListDlg(std::vector<ErrorLine> lines, QStringList missingFolders, Prompts& prompts, Requests requests);
  bool hasOkButton() const override { return false; }
  void onInit() override;
  // A newly selected line shows its element.
  void updateRules() override;
  void onCommand(int id) override;

  const std::vector<ErrorLine>& lines() const { return lines_; }
  // The lines of a node that was checked again without error go.
  void dropLinesOf(const FlowNode* node);

 private:
  void createFolders();

  std::vector<ErrorLine> lines_;
  QStringList missingFolders_;
  Prompts& prompts_;
  Requests requests_;
  int shownLine_ = -1;
};

}  // namespace dialogs
