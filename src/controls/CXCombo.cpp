/*
 * Turns keys, picks and a lost focus into two hooks, either of which may be empty.
 */
#include "controls/CXCombo.h"

#include <QKeyEvent>

namespace controls {

CXCombo::CXCombo(Hooks hooks, QWidget* parent) : QComboBox(parent), hooks_(std::move(hooks)) {
  setEditable(false);
  connect(this, &QComboBox::activated, this, [this](int) {
    if (hooks_.comboComplete) hooks_.comboComplete();
  });
}

void CXCombo::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (hooks_.comboComplete) hooks_.comboComplete();
      return;
    case Qt::Key_Escape:
      if (hooks_.escapeKey) hooks_.escapeKey();
      return;
    default:
      QComboBox::keyPressEvent(event);
  }
}

void CXCombo::focusOutEvent(QFocusEvent* event) {
  QComboBox::focusOutEvent(event);
  // The focus went to the combo's own drop-down list: still open.
  if (event->reason() == Qt::PopupFocusReason) return;
  // Escape comes first so that the list's cancel timer starts before its completion timer: a combo
  // left without a pick closes with its cell unchanged.
  if (hooks_.escapeKey) hooks_.escapeKey();
  if (hooks_.comboComplete) hooks_.comboComplete();
}

}  // namespace controls
