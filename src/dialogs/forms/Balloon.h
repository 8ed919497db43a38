// The balloon of a dialog: a title and a message drawn inside the dialog
// next to the control it points at (a child of the dialog, as Wayland
// places no windows of ours), wrapped to the dialog's width. Showing one
// closes the one showing; the operator's next key, click, wheel turn or a
// move of the focus to another control, or the time-out, closes it. Escape, Enter, Tab, the arrows and F1-F24 only close it; other
// keys close it and still reach their control (a letter is typed).
// GUI thread only.
#pragma once

#include <QFrame>

class QLabel;

namespace dialogs {

class Balloon final : public QFrame {
 public:
  explicit Balloon(QWidget* dialog);
  ~Balloon() override;

  // Nothing shows without a control or with an empty text; timeoutSeconds 0: never.
  void showAt(QWidget* control, const QString& title, const QString& text, int timeoutSeconds = 0);
  void closeBalloon();

  QString title() const;
  QString text() const;
  // The control it points at; null when none shows.
  QWidget* control() const { return isVisible() ? control_ : nullptr; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  void focusMoved(const QWidget* now);

  QLabel* title_;
  QLabel* text_;
  QWidget* control_ = nullptr;
  int timerId_ = 0;
  bool watching_ = false;
};

}  // namespace dialogs
