// The modeless error list of the main window: the presenter and its form,
// made for one configuration check and shown until it is closed or the
// next check replaces it. GUI thread only.
#pragma once

#include "dialogs/flows/CErrorListDlg.h"

#include <memory>

class FlowNode;
class QDialog;
class QWidget;

namespace dialogs {
class DialogForm;
}

namespace gui {

class ErrorListWindow {
 public:
  ErrorListWindow(std::vector<dialogs::ErrorLine> lines, QStringList missingFolders, dialogs::Prompts& prompts,
                  dialogs::CErrorListDlg::Requests requests, QWidget* parent);
  ~ErrorListWindow();
  ErrorListWindow(const ErrorListWindow&) = delete;
  ErrorListWindow& operator=(const ErrorListWindow&) = delete;

  QDialog& form() const;
  const dialogs::CErrorListDlg& presenter() const { return *presenter_; }
  // The lines of a node checked again without error go from the list.
  void dropLinesOf(const FlowNode* node) { presenter_->dropLinesOf(node); }

 private:
  std::unique_ptr<dialogs::CErrorListDlg> presenter_;
  std::unique_ptr<dialogs::DialogForm> form_;
};

}  // namespace gui
