/*
 * Enter, Escape and a lost focus all end in notify(), which lets the first one through.
 */
#include "controls/CXEdit.h"

#include <QKeyEvent>
#include <QPainter>

namespace controls {

CXEdit::CXEdit(const QString& initialText, Hooks hooks, QWidget* parent) : QLineEdit(initialText, parent), hooks_(std::move(hooks)) {
  setFrame(false);
  selectAll();
}

void CXEdit::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      notify(hooks_.killFocus);
      return;
    case Qt::Key_Escape:
      notify(hooks_.escape);
      return;
    default:
      QLineEdit::keyPressEvent(event);
  }
}

void CXEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // The drop-down of an input method or a context menu keeps the edit open.
  if (event->reason() == Qt::PopupFocusReason) return;
  notify(hooks_.killFocus);
}

void CXEdit::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Inactive, QPalette::Highlight));
  // One pixel less each way, as drawRect would otherwise put the right and bottom lines outside
  // the widget.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CXEdit::notify(const std::function<void()>& hook) {
  if (notified_) return;
  // Set before the hook runs: the hook may hide the box, which takes its focus and leads back
  // here.
  notified_ = true;
  if (hook) hook();
}

}  // namespace controls
