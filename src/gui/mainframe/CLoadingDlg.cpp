/*
 * Shows one line of progress text in a non-modal window, which other threads may change through
 * setText.
 */
#include "gui/mainframe/CLoadingDlg.h"

#include <QLabel>
#include <QThread>
#include <QVBoxLayout>

namespace gui {

CLoadingDlg::CLoadingDlg(QWidget* parent) : QDialog(parent), text_(new QLabel(this)) {
  setWindowTitle(QStringLiteral("Vandrel loading"));
  setModal(false);
  text_->setMinimumWidth(360);
  text_->setWordWrap(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_);
}

void CLoadingDlg::setText(const QString& text) {
  if (QThread::currentThread() == thread()) {
    text_->setText(text);
  } else {
    // The caller waits until the text is set. On the GUI thread itself this kind of call would
    // deadlock, hence the direct branch above.
    QMetaObject::invokeMethod(this, [this, text] { text_->setText(text); }, Qt::BlockingQueuedConnection);
  }
}

void setSplashText(CLoadingDlg* window, const QString& text) {
  if (window) window->setText(text.left(CLoadingDlg::maxText));
}

}  // namespace gui
