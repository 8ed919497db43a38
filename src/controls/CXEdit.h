// The list control's in-cell edit box: one line over the cell, its text all
// selected. Enter and a lost focus end the edit, Escape cancels it; only the
// first of these is reported, so the focus that closing the box takes away
// reports nothing more. GUI thread only.
#pragma once

#include <QLineEdit>

#include <functional>

namespace controls {

class CXEdit : public QLineEdit {
 public:
  struct Hooks {
    std::function<void()> killFocus;  // the edit ends, its text goes into the cell
    std::function<void()> escape;     // the edit is cancelled
  };

  CXEdit(const QString& initialText, Hooks hooks, QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void notify(const std::function<void()>& hook);

  Hooks hooks_;
  bool notified_ = false;
};

}  // namespace controls
