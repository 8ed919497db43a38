// The loading window: caption "Vandrel loading" (or "Vandrel closing") and
// one line of progress text, shown while the configuration loads and while
// the program closes. setSplashText may be called from any thread: from a
// worker it returns once the GUI thread has taken the text.
#pragma once

#include "platform/Format.h"

#include <QDialog>

class QLabel;

namespace gui {

class CLoadingDlg : public QDialog {
 public:
  static constexpr qsizetype maxText = 10000;

  explicit CLoadingDlg(QWidget* parent = nullptr);

  // Sets the text on the GUI thread.
  void setText(const QString& text);

 private:
  QLabel* text_;
};

// Nothing when there is no loading window.
void setSplashText(CLoadingDlg* window, const QString& text);

template <class... Args>
void setSplashText(CLoadingDlg* window, const char* format, const Args&... args) {
  if (window) setSplashText(window, platform::formatText(format, args...).left(CLoadingDlg::maxText));
}

}  // namespace gui
