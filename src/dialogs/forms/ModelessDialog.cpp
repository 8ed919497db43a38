/*
 * Keeps a presenter and the non-modal form built on it as a pair, replaced and ended together.
 */
#include "dialogs/forms/ModelessDialog.h"

#include "dialogs/forms/DialogForm.h"
#include "dialogs/presenters/CToolTipDlg.h"

namespace dialogs {

ModelessDialog::ModelessDialog() = default;

ModelessDialog::~ModelessDialog() { close(); }

void ModelessDialog::open(std::unique_ptr<CToolTipDlg> presenter, Prompts& prompts, QWidget* parent) {
  close();
  presenter_ = std::move(presenter);
  form_ = new DialogForm(*presenter_, prompts, parent);
  form_->setModal(false);
  form_->show();
}

// With nothing open, or once the parent has deleted the form, the QPointer is null and the delete
// does nothing.
void ModelessDialog::close() {
  // The form goes first: it refers to the presenter.
  delete form_.data();
  presenter_.reset();
}

DialogForm* ModelessDialog::form() const { return form_; }

}  // namespace dialogs
