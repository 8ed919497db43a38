/*
 * Builds the button row of a dialog and connects it to the dialog's own slots, so a virtual accept
 * or reject override decides whether the dialog closes. The buttons carry the id property that
 * panel controls have, so one lookup by id works for both.
 */
#include "dialogs/forms/DialogButtons.h"

#include "dialogs/forms/ControlPanel.h"
#include "dialogs/presenters/ControlFields.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QStyle>

namespace dialogs {

QDialogButtonBox* makeDialogButtons(QDialog* dialog, bool withOk, bool withCancel, const QString& okText,
                                    const QString& cancelText) {
  auto* buttons = new QDialogButtonBox(dialog);
  if (withOk) {
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setProperty(ControlPanel::idProperty, IDOK);
    ok->setObjectName(QString::number(IDOK));
    if (!okText.isEmpty()) ok->setText(okText);
    if (okText.startsWith(QLatin1String("Close"))) ok->setIcon(dialog->style()->standardIcon(QStyle::SP_DialogCloseButton));
  }
  // With both flags false the row still gets a button: with no cancelText it is Close, which
  // carries IDCANCEL and reaches reject, as its role is a rejecting one.
  if (withCancel || !withOk) {
    QPushButton* cancel =
        buttons->addButton(withOk || !cancelText.isEmpty() ? QDialogButtonBox::Cancel : QDialogButtonBox::Close);
    if (!cancelText.isEmpty()) cancel->setText(cancelText);
    cancel->setProperty(ControlPanel::idProperty, IDCANCEL);
    cancel->setObjectName(QString::number(IDCANCEL));
  }
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

void addHelpButton(QDialogButtonBox& buttons, std::function<void()> open) {
  buttons.addButton(QDialogButtonBox::Help);
  QObject::connect(&buttons, &QDialogButtonBox::helpRequested, &buttons, std::move(open));
}

}  // namespace dialogs
