/*
 * Creates the error list's presenter and a modeless form over it, and shows the form at once.
 */
#include "gui/mainframe/ErrorListWindow.h"

#include "dialogs/forms/DialogForm.h"

namespace gui {

// The form works on the presenter by reference, so presenter_ must stay declared before form_.
ErrorListWindow::ErrorListWindow(std::vector<dialogs::ErrorLine> lines, QStringList missingFolders,
                                 dialogs::Prompts& prompts, dialogs::CErrorListDlg::Requests requests, QWidget* parent)
    : presenter_(std::make_unique<dialogs::CErrorListDlg>(std::move(lines), std::move(missingFolders), prompts,
                                                          std::move(requests))),
      form_(std::make_unique<dialogs::DialogForm>(*presenter_, prompts, parent)) {
  form_->setModal(false);
  form_->resize(form_->sizeHint().expandedTo(QSize(600, 336)));
  form_->show();
}

// Defined here because deleting form_ needs the complete DialogForm, which the header only
// declares.
ErrorListWindow::~ErrorListWindow() = default;

QDialog& ErrorListWindow::form() const { return *form_; }

}  // namespace gui
